/*
 * Writes text into the shared screen buffer the way a console with a cursor does. ConsoleWrite
 * first checks for Ctrl-Break, then stores printable bytes at the cursor in the current attribute,
 * wrapping and scrolling so that the cursor stays on the screen. Writing and clearing both end in
 * ScreenWritten, which decides whether a frame is due, so text may reach the terminal later than
 * the call.
 */
#include "platform/screen/console.h"

#include <algorithm>

#include "platform/ctrl_break.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_cells.h"
#include "platform/screen/screen_diff.h"
#include "platform/speaker.h"
#include "platform/state.h"

namespace platform {

namespace {

// The PC speaker's bell: BIOS beep pitch and length.
constexpr int BellHz = 896, BellMs = 250;

void ScrollScreenUp(PlatformState& s) {
  std::copy(s.screen.begin() + ScreenCols, s.screen.begin() + ScreenRows() * ScreenCols,
            s.screen.begin());
  std::fill(s.screen.begin() + (ScreenRows() - 1) * ScreenCols,
            s.screen.begin() + ScreenRows() * ScreenCols, Cell{' ', s.textAttr});
}

void LineFeed(PlatformState& s) {
  if (s.cursor.y < ScreenRows()) {
    ++s.cursor.y;
  } else {
    ScrollScreenUp(s);
  }
}

// Console output without the Ctrl-Break check, so that "^C" itself can be written.
void WriteConsoleText(std::string_view text) {
  PlatformState& s = State();
  for (const char c : text) {
    switch (c) {
      case '\r':
        s.cursor.x = 1;
        break;
      case '\n':
        LineFeed(s);
        break;
      case '\a':
        Beep(BellHz, BellMs);
        break;
      default:
        CellAt(s, s.cursor.x, s.cursor.y) = Cell{static_cast<std::uint8_t>(c), s.textAttr};
        // Wrapping happens as soon as column 80 is filled, so a character written at 80, 25
        // scrolls the screen at once and x never stays at 81.
        if (++s.cursor.x > ScreenCols) {
          s.cursor.x = 1;
          LineFeed(s);
        }
        break;
    }
  }
  ScreenWritten(s);
}

}  // namespace

void ClearScreen() {
  PlatformState& s = State();
  s.screen.fill(Cell{' ', s.textAttr});
  s.cursor.x = 1;
  s.cursor.y = 1;
  ScreenWritten(s);
}

void SetTextColour(int c) {
  std::uint8_t& attr = State().textAttr;
  // The background in bits 4 to 6 is kept. Colour 20 on attribute 0x17 gives 0x10 | 0x04 | 0x80 =
  // 0x94, blinking; a colour from 0 to 15 clears the blink bit.
  attr = static_cast<std::uint8_t>((attr & 0x70) | (c & 0x0F) | (c > 0x0F ? 0x80 : 0));
}

void SetTextBackground(int c) {
  std::uint8_t& attr = State().textAttr;
  attr = static_cast<std::uint8_t>((attr & 0x8F) | ((c & 0x07) << 4));
}

void ConsoleWrite(std::string_view text) {
  CheckBreak();
  WriteConsoleText(text);
}

void BreakProgram() {
  constexpr std::string_view Caret = "^C\r\n";
  WriteConsoleText(Caret);
  EndProgramWithMessage(255, Caret);
}

void RestoreVideoMode() {
  PlatformState& s = State();
  // Set first, because ClearScreen fills the cells with this attribute.
  s.textAttr = 0x07;
  ClearScreen();
  s.cursor.shape = s.startupShape;
}

}  // namespace platform
