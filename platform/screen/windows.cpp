#include "platform/screen/windows.h"

#include <algorithm>
#include <stdexcept>

#include "platform/input/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/screen/screen_cells.h"
#include "platform/screen/screen_diff.h"
#include "platform/state.h"

namespace platform {

namespace {

// The rectangle cut to the screen; x1 > x2 or y1 > y2 when nothing is left.
SavedWindow Clipped(int x1, int y1, int x2, int y2) {
  SavedWindow w;
  w.x1 = std::max(x1, 1);
  w.y1 = std::max(y1, 1);
  w.x2 = std::min(x2, ScreenCols);
  w.y2 = std::min(y2, ScreenRows());
  return w;
}

void Save(PlatformState& s, SavedWindow& w) {
  for (int y = w.y1; y <= w.y2; ++y)
    for (int x = w.x1; x <= w.x2; ++x) w.cells.push_back(CellAt(s, x, y));
}

void Restore(PlatformState& s, const SavedWindow& w) {
  std::size_t i = 0;
  for (int y = w.y1; y <= w.y2; ++y)
    for (int x = w.x1; x <= w.x2; ++x) CellAt(s, x, y) = w.cells[i++];
  ScreenWritten(s);
}

}  // namespace

void OpenWindow(int x1, int y1, int x2, int y2, int fg, int bg, int style) {
  PlatformState& s = State();
  if (static_cast<int>(s.windows.size()) >= MaxWindows)
    throw std::logic_error("OpenWindow: more than 10 windows open");
  // A panel given corner to corner the wrong way round still draws its
  // corners: the saved cells must cover them.
  SavedWindow w = Clipped(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
  Save(s, w);
  w.cursor = s.cursor;
  s.windows.push_back(std::move(w));
  DrawPanel(x1, y1, x2, y2, fg, bg, style);
}

void CloseWindow() {
  PlatformState& s = State();
  if (s.windows.empty()) throw std::logic_error("CloseWindow: no window is open");
  Restore(s, s.windows.back());
  s.cursor = s.windows.back().cursor;
  s.windows.pop_back();
}

int OpenWindowCount() { return static_cast<int>(State().windows.size()); }

void ShowMessageWaitKey(int x, int y, int fg, int bg, std::string_view text, KeyCode& key) {
  PlatformState& s = State();
  const int length = static_cast<int>(std::min<std::size_t>(text.size(), ScreenCols));
  SavedWindow under = Clipped(x, y, x + length - 1, y);
  Save(s, under);
  PutText(x, y, fg, bg, text);
  key = GetKey();
  Restore(s, under);
}

void ScrollArea(int mode, int x1, int y1, int x2, int y2) {
  PlatformState& s = State();
  const SavedWindow r = Clipped(x1, y1, x2, y2);
  // Only mode 0, scrolling up, is known.
  if (mode != 0 || r.x1 > r.x2 || r.y1 > r.y2) return;
  for (int y = r.y1; y < r.y2; ++y)
    for (int x = r.x1; x <= r.x2; ++x) CellAt(s, x, y) = CellAt(s, x, y + 1);
  // The blanked row keeps its colours, as the list area it belongs to has them.
  for (int x = r.x1; x <= r.x2; ++x) CellAt(s, x, r.y2).ch = ' ';
  ScreenWritten(s);
}

}  // namespace platform
