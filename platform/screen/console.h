// Text at the cursor in the current attribute, as the DOS console wrote it.
#pragma once

#include <string_view>

namespace platform {

void ClearScreen();  // current attribute, cursor to 1, 1
void SetTextColour(int c);
void SetTextBackground(int c);
// CR to column 1, LF down a row, BEL beeps, wraps after column 80, a line
// feed on the last row scrolls. Every other byte is a glyph.
void ConsoleWrite(std::string_view text);
// Start-up video mode again: clears the screen, start-up cursor shape.
void RestoreVideoMode();

}  // namespace platform
