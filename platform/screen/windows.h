// Pop-up windows: a stack of at most 10 saved rectangles.
#pragma once

#include <string_view>

#include "platform/types.h"

namespace platform {

inline constexpr int MaxWindows = 10;

// Saves the cells under the rectangle and the cursor (position and shape),
// then draws a panel of that style. The cursor is neither moved nor hidden.
// An 11th window is a programming error (std::logic_error).
void OpenWindow(int x1, int y1, int x2, int y2, int fg, int bg, int style);
// Restores the most recent window's cells and cursor exactly. With no window
// open it is a programming error (std::logic_error).
void CloseWindow();
int OpenWindowCount();

// Writes a one-line message, reads one key with GetKey, restores the cells.
void ShowMessageWaitKey(int x, int y, int fg, int bg, std::string_view text, KeyCode& key);

// mode 0: moves the rectangle's characters up one row and blanks its bottom row.
void ScrollArea(int mode, int x1, int y1, int x2, int y2);

}  // namespace platform
