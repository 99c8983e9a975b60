/*
 * Keeps the shared cursor's position and shape in the platform state; nothing is sent from here,
 * so a change shows with the next frame.
 */
#include "platform/screen/cursor.h"

#include <algorithm>

#include "platform/screen/screen.h"
#include "platform/state.h"

namespace platform {

void MoveCursor(int x, int y) {
  CursorState& c = State().cursor;
  c.x = std::clamp(x, 1, ScreenCols);
  c.y = std::clamp(y, 1, ScreenRows());
}

void PlaceCursor(int x, int y) { MoveCursor(x, y); }

CursorState GetCursor() { return State().cursor; }

void SetCursorShape(CursorShape shape) { State().cursor.shape = shape; }

void SetCursorShape(int top, int bottom) {
  if (top >= 32) {
    SetCursorShape(CursorShape::Hidden);
  } else {
    SetCursorShape(top <= bottom / 2 ? CursorShape::Block : CursorShape::Line);
  }
}

void CursorLine() { SetCursorShape(CursorShape::Line); }
void CursorBlock() { SetCursorShape(CursorShape::Block); }
void CursorOff() { SetCursorShape(CursorShape::Hidden); }

}  // namespace platform
