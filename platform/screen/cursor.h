// The one hardware cursor: position (1-based) and shape.
#pragma once

#include "platform/backend.h"

namespace platform {

struct CursorState {
  int x = 1, y = 1;
  CursorShape shape = CursorShape::Line;
};

void MoveCursor(int x, int y);
void PlaceCursor(int x, int y);
CursorState GetCursor();
void SetCursorShape(CursorShape shape);
// BIOS form: a start line of 32 or more hides it; a start line in the upper
// half gives a block, otherwise an underline.
void SetCursorShape(int top, int bottom);
void CursorLine();
void CursorBlock();
void CursorOff();

}  // namespace platform
