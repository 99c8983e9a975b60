/*
 * Draws text, frames and filled areas straight into the shared cell buffer. PutText, the frames
 * and the areas go through Put or Fill, which drop whatever lies outside the screen, so a shape
 * may be partly visible. PutTextAttr and the whole-screen copies index the buffer themselves.
 * Drawing calls report their write through ScreenWritten, which may send a frame; Present asks for
 * one at once when there is a backend.
 */
#include "platform/screen/screen.h"

#include <algorithm>

#include "platform/screen/screen_cells.h"
#include "platform/screen/screen_diff.h"
#include "platform/state.h"

namespace platform {

namespace {

struct FrameChars {
  std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

// The numbers are code page 437 box glyphs. An unlisted style is cut to one byte and used for all
// six parts, so 219 draws a solid block border.
FrameChars FrameFor(int style) {
  switch (style) {
    case 0:
      return {' ', ' ', ' ', ' ', ' ', ' '};
    case 1:
      return {218, 191, 192, 217, 196, 179};
    case 2:
      return {201, 187, 200, 188, 205, 186};
    case 3:
      return {214, 183, 211, 189, 196, 186};
    case 4:
      return {213, 184, 212, 190, 205, 179};
    default: {
      const auto ch = static_cast<std::uint8_t>(style);
      return {ch, ch, ch, ch, ch, ch};
    }
  }
}

Cell& At(int x, int y) { return CellAt(State(), x, y); }

void Written() { ScreenWritten(State()); }

void Put(int x, int y, std::uint8_t ch, std::uint8_t attr) {
  if (OnScreen(x, y)) At(x, y) = Cell{ch, attr};
}

// Fills the part of the rectangle that lies on the screen.
void Fill(int x1, int y1, int x2, int y2, std::uint8_t ch, std::uint8_t attr) {
  x1 = std::max(x1, 1);
  y1 = std::max(y1, 1);
  x2 = std::min(x2, ScreenCols);
  y2 = std::min(y2, ScreenRows());
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) At(x, y) = Cell{ch, attr};
  Written();
}

}  // namespace

int ScreenRows() { return MaxScreenRows; }

std::uint16_t VideoSegment() { return State().settings.mono ? MonoSegment : ColourSegment; }

std::uint8_t ColourAttr(int fg, int bg) { return static_cast<std::uint8_t>((bg * 16 + fg) & 0xFF); }

void PutText(int x, int y, int fg, int bg, std::string_view text) {
  const std::uint8_t attr = ColourAttr(fg, bg);
  // Cut at 80 characters and at the row's end: a direct write never wraps.
  text = text.substr(0, std::min<std::size_t>(text.size(), ScreenCols));
  for (std::size_t i = 0; i < text.size(); ++i)
    Put(x + static_cast<int>(i), y, static_cast<std::uint8_t>(text[i]), attr);
  Written();
}

void PutTextAttr(int x, int y, std::uint8_t attr, std::string_view text) {
  auto& screen = State().screen;
  const long limit = static_cast<long>(ScreenRows()) * ScreenCols;
  // Counted from the top left cell: x 79, y 1 is offset 78, so four characters fill 78 to 81 and
  // the last two land in columns 1 and 2 of row 2. Characters at a negative offset are skipped but
  // still counted.
  long offset = static_cast<long>(y - 1) * ScreenCols + (x - 1);
  for (const char c : text) {
    if (offset >= limit) break;
    if (offset >= 0)
      screen[static_cast<std::size_t>(offset)] = Cell{static_cast<std::uint8_t>(c), attr};
    ++offset;
  }
  Written();
}

void PutTextCentred(int y, int fg, int bg, std::string_view text) {
  const int length = static_cast<int>(std::min<std::size_t>(text.size(), ScreenCols));
  // Ten characters start at column 40 - 5 = 35. Eighty would start at column 0, where Put would
  // drop the first one, hence the minimum of 1.
  PutText(std::max(1, 40 - length / 2), y, fg, bg, text);
}

void PutTextBetween(int x1, int x2, int y, int fg, int bg, std::string_view text) {
  const long width = x2 - x1 + 1;
  const long length = static_cast<long>(text.size());
  // Five characters in columns 11 to 30 leave 15 cells, so they start at 11 + 7 = 18. Text too
  // long for the span starts at x1 and is not cut at x2.
  const int x = length >= width ? x1 : x1 + static_cast<int>((width - length) / 2);
  PutText(x, y, fg, bg, text);
}

void ClearArea(int x1, int y1, int x2, int y2, int fg, int bg) {
  Fill(x1, y1, x2, y2, ' ', ColourAttr(fg, bg));
}

void FillArea(int x1, int y1, int x2, int y2, int fg, int bg, std::uint8_t ch) {
  Fill(x1, y1, x2, y2, ch, ColourAttr(fg, bg));
}

void DrawFrame(int x1, int y1, int x2, int y2, int fg, int bg, int style) {
  const FrameChars f = FrameFor(style);
  const std::uint8_t attr = ColourAttr(fg, bg);
  for (int x = x1 + 1; x < x2; ++x) {
    Put(x, y1, f.horizontal, attr);
    Put(x, y2, f.horizontal, attr);
  }
  for (int y = y1 + 1; y < y2; ++y) {
    Put(x1, y, f.vertical, attr);
    Put(x2, y, f.vertical, attr);
  }
  Put(x1, y1, f.topLeft, attr);
  Put(x2, y1, f.topRight, attr);
  Put(x1, y2, f.bottomLeft, attr);
  Put(x2, y2, f.bottomRight, attr);
  Written();
}

void DrawPanel(int x1, int y1, int x2, int y2, int fg, int bg, int style) {
  DrawFrame(x1, y1, x2, y2, fg, bg, style);
  // A panel less than three columns or rows across has no inside: the corners passed here are then
  // the wrong way round and Fill draws nothing.
  ClearArea(x1 + 1, y1 + 1, x2 - 1, y2 - 1, fg, bg);
}

void DrawHLine(int x1, int x2, int y, int fg, int bg, int style) {
  std::uint8_t ch;
  switch (style) {
    // 5 is the blank frame with a shadow: its line is blank like style 0's.
    case 0:
    case 5:
      ch = ' ';
      break;
    case 1:
    case 3:
    case 6:
    case 8:
      ch = 196;
      break;
    case 2:
    case 4:
    case 7:
    case 9:
      ch = 205;
      break;
    default:
      ch = static_cast<std::uint8_t>(style);
      break;
  }
  Fill(x1, y, x2, y, ch, ColourAttr(fg, bg));
}

std::size_t ScreenBytes() { return static_cast<std::size_t>(ScreenRows()) * ScreenCols * 2; }

// dest must have room for ScreenBytes(), which is 25 * 80 * 2 = 4000 bytes.
void CopyFromScreen(std::uint8_t* dest) {
  const auto& screen = State().screen;
  for (std::size_t i = 0; i < ScreenBytes() / 2; ++i) {
    dest[2 * i] = screen[i].ch;
    dest[2 * i + 1] = screen[i].attr;
  }
}

void CopyToScreen(const std::uint8_t* src) {
  auto& screen = State().screen;
  for (std::size_t i = 0; i < ScreenBytes() / 2; ++i) screen[i] = Cell{src[2 * i], src[2 * i + 1]};
  Written();
}

std::uint8_t CharAt(int x, int y) { return OnScreen(x, y) ? At(x, y).ch : 0; }

std::uint8_t AttrAt(int x, int y) { return OnScreen(x, y) ? At(x, y).attr : 0; }

void Present() {
  PlatformState& s = State();
  if (s.backend) SendFrame(s);
}

void ShowScreenNow() { Present(); }

}  // namespace platform
