// Cells of the screen buffer by 1-based position, for the platform's writers.
#pragma once

#include "platform/state.h"

namespace platform {

// Precondition: (x, y) is on the screen.
inline Cell& CellAt(PlatformState& s, int x, int y) {
  return s.screen[static_cast<std::size_t>((y - 1) * ScreenCols + (x - 1))];
}

inline bool OnScreen(int x, int y) {
  return x >= 1 && x <= ScreenCols && y >= 1 && y <= MaxScreenRows;
}

}  // namespace platform
