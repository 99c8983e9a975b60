// Sends a frame: only the cells that differ from what the backend shows.
#pragma once

#include "platform/state.h"

namespace platform {

// Unchanged cells between two changed runs on a row are sent along when
// there are at most this many: cheaper than moving the terminal's cursor.
inline constexpr int MergeGapCells = 3;

// Screen memory reaches the terminal at the latest this long after a write,
// while the program works without waiting for a key.
inline constexpr int ShowWithinMs = 50;

// Writes the changed runs of s.screen (every cell after a repaint request or
// before the first frame), the cursor when it changed, then flushes.
void SendFrame(PlatformState& s);

// Every writer of screen memory calls this after its write: a frame goes out
// once the oldest write not yet shown is ShowWithinMs old. Timed from that
// write, not from the last frame, so what one key draws right after a long
// wait for it still goes out as one frame.
void ScreenWritten(PlatformState& s);

}  // namespace platform
