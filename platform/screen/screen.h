// Direct screen writes into the one screen buffer (no cursor movement).
// Positions are 1-based (x column 1..80, y row 1..ScreenRows()).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr int ScreenCols = 80;
// Screen memory at B000h means a monochrome display.
inline constexpr std::uint16_t MonoSegment = 0xB000, ColourSegment = 0xB800;

int ScreenRows();              // 25
std::uint16_t VideoSegment();  // MonoSegment with --mono or a terminal without colours

std::uint8_t ColourAttr(int fg, int bg);       // bg * 16 + fg; fg + 128 blinks
inline constexpr std::uint8_t ShadowAttr = 8;  // dark grey on black

void PutText(int x, int y, int fg, int bg, std::string_view text);  // cut at 80 characters
// Not clipped; runs on over the next rows as screen memory would, and stops
// at the end of the screen.
void PutTextAttr(int x, int y, std::uint8_t attr, std::string_view text);
void PutTextCentred(int y, int fg, int bg, std::string_view text);  // from column 40 - len div 2
void PutTextBetween(int x1, int x2, int y, int fg, int bg, std::string_view text);
void ClearArea(int x1, int y1, int x2, int y2, int fg, int bg);
void FillArea(int x1, int y1, int x2, int y2, int fg, int bg, std::uint8_t ch);
// Styles: 0 blanks, 1 single, 2 double, 3 single horizontal/double vertical,
// 4 double horizontal/single vertical; any other value is the frame character.
void DrawFrame(int x1, int y1, int x2, int y2, int fg, int bg, int style);
void DrawPanel(int x1, int y1, int x2, int y2, int fg, int bg,
               int style);  // frame and blank inside
// ─ for styles 1, 3, 6, 8; ═ for 2, 4, 7, 9; blank for 0.
void DrawHLine(int x1, int x2, int y, int fg, int bg, int style);

// Whole screen, ScreenRows() x 160 bytes: character, attribute, ...
std::size_t ScreenBytes();
void CopyFromScreen(std::uint8_t* dest);
void CopyToScreen(const std::uint8_t* src);

// Reading the buffer back (tests, the picker's own redraws).
std::uint8_t CharAt(int x, int y);
std::uint8_t AttrAt(int x, int y);

// Sends what changed since the last frame to the backend. Called before
// every wait for a key or a pause.
void Present();
// The same, before a step that takes long (reading a directory, sorting),
// so that what the screen says about it is seen while it runs.
void ShowScreenNow();

}  // namespace platform
