/*
 * Brings the backend up to date with the screen buffer by comparing it with shown, the copy of the
 * last frame sent. SendFrame sends the differing runs row by row, then the cursor, flushes, and
 * copies the buffer into shown. ScreenWritten calls it once writes have waited long enough, so a
 * program that draws without pausing still shows progress.
 */
#include "platform/screen/screen_diff.h"

#include <cstring>
#include <span>

namespace platform {

namespace {

bool SameCursor(const CursorState& a, const CursorState& b) {
  return a.x == b.x && a.y == b.y && a.shape == b.shape;
}

void SendRow(PlatformState& s, int row, bool everything) {
  const std::size_t base = static_cast<std::size_t>(row) * ScreenCols;
  const std::span<const Cell> line(s.screen.data() + base, ScreenCols);
  if (everything) {
    s.backend->WriteCells(row, 0, line);
    return;
  }
  auto changed = [&](int col) { return s.screen[base + col] != s.shown[base + col]; };
  int col = 0;
  while (col < ScreenCols) {
    if (!changed(col)) {
      ++col;
      continue;
    }
    const int start = col;
    int end = col + 1;  // one past the last changed cell of the run
    // Changes in columns 10 and 14 become one run, as 14 - 11 = 3 unchanged cells lie between; a
    // change in 15 instead would start a second run.
    for (int next = end; next < ScreenCols && next - end <= MergeGapCells; ++next) {
      if (changed(next)) end = next + 1;
    }
    s.backend->WriteCells(
        row, start,
        line.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    col = end;
  }
}

}  // namespace

void SendFrame(PlatformState& s) {
  // Reading the request clears it, so it is read on every frame.
  const bool everything = s.backend->TakeRepaintRequest() || !s.shownValid;
  const bool cursorMoved = !SameCursor(s.cursor, s.shownCursor);
  // Callers poll the keyboard in loops; an unchanged frame must cost little.
  static_assert(sizeof(Cell) == 2);
  // Cleared before the early return as well: when the buffer equals shown, no write is waiting any
  // more.
  s.unshownSinceMs = -1;
  if (!everything && !cursorMoved &&
      std::memcmp(s.screen.data(), s.shown.data(), sizeof(s.screen)) == 0)
    return;
  for (int row = 0; row < ScreenRows(); ++row) SendRow(s, row, everything);
  if (everything || cursorMoved)
    s.backend->PlaceCursor(s.cursor.y - 1, s.cursor.x - 1, s.cursor.shape);
  s.backend->Flush();
  s.shown = s.screen;
  s.shownCursor = s.cursor;
  s.shownValid = true;
}

void ScreenWritten(PlatformState& s) {
  if (!s.backend) return;
  const std::int64_t now = s.backend->NowMs();
  if (s.unshownSinceMs < 0) {
    // The first write only starts the clock; a later write or Present sends the frame.
    s.unshownSinceMs = now;
  } else if (now - s.unshownSinceMs >= ShowWithinMs) {
    SendFrame(s);
  }
}

}  // namespace platform
