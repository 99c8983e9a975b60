// Sends a frame: only the cells that differ from what the backend shows.
#pragma once

#include "platform/state.h"

namespace platform {

// Unchanged cells between two changed runs on a row are sent along when
// there are at most this many: cheaper than moving the terminal's cursor.
inline constexpr int MergeGapCells = 3;

// Writes the changed runs of s.screen (every cell after a repaint request or
// before the first frame), the cursor when it changed, then flushes.
void SendFrame(PlatformState& s);

}  // namespace platform
