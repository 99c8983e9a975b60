// The one platform state record. Every DOS service is a thin function over it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/backend.h"
#include "platform/dos/dos_state.h"
#include "platform/heap.h"
#include "platform/input/key_decoder.h"
#include "platform/input/keyboard.h"
#include "platform/screen/cursor.h"
#include "platform/screen/screen.h"
#include "platform/settings.h"
#include "platform/types.h"

namespace platform {

inline constexpr int MaxScreenRows = 25;

struct SavedWindow {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  std::vector<Cell> cells;
  CursorState cursor;
};

struct ToneRecord {
  int hz = 0;
  int ms = 0;
};

struct PlatformState {
  Settings settings;
  std::unique_ptr<Backend> backend;
  bool headless = false;  // EndProgram throws ProgramExit instead of exiting

  // Screen memory and what the backend shows.
  std::array<Cell, MaxScreenRows * ScreenCols> screen{};
  std::array<Cell, MaxScreenRows * ScreenCols> shown{};
  bool shownValid = false;
  // When the oldest write not yet sent to the backend was made; -1: none.
  std::int64_t unshownSinceMs = -1;
  CursorState cursor;
  CursorState shownCursor;
  CursorShape startupShape = CursorShape::Line;
  std::uint8_t textAttr = 0x07;
  std::vector<SavedWindow> windows;

  // Keyboard and mouse.
  KeyDecoder decoder;
  std::deque<DosKey> keys;                  // decoded, not yet read
  std::optional<std::uint8_t> pendingScan;  // ReadRawKey's second byte
  int mouseThreshold = 1;
  int mouseX = 40, mouseY = 13;  // pointer reference (screen centre)
  int mouseDx = 0, mouseDy = 0;  // motion since the last GetKey
  bool mouseLeft = false, mouseRight = false;
  bool mouseLeftPressed = false, mouseRightPressed = false;  // presses GetKey has not returned
  bool capsLock = false, numLock = false;
  KeySource lastKeySource = KeySource::Character;  // of the last key GetKey returned

  // Speaker.
  int toneHz = 0;
  std::int64_t toneStart = 0;
  std::vector<ToneRecord> tones;  // every tone sounded (tests read it)

  KeyCode lineReaderLastKey = 0;
  HeapState heap;
  DosState dos;
};

PlatformState& State();

// Sets every service up over the backend. Not re-entrant; ShutdownPlatform
// undoes it (also restoring the terminal).
void InitPlatform(const Settings& settings, std::unique_ptr<Backend> backend, bool headless);
void ShutdownPlatform();
bool PlatformReady();

}  // namespace platform
