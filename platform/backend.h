// The small interface every display backend implements: the real terminal
// and the headless one used by tests. Everything above it (the screen diff,
// key decoding, windows) is portable code.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/types.h"

namespace platform {

enum class CursorShape : std::uint8_t { Line, Block, Hidden };

// Keys a terminal library can name (curses' keypad codes, terminfo
// capabilities looked up at start-up). The backend translates its own codes
// to these so the decoder stays independent of the library.
enum class TermKey : std::uint8_t {
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PgUp,
  PgDn,
  Ins,
  Del,
  ShiftTab,
  CtrlLeft,
  CtrlRight,
  CtrlHome,
  CtrlEnd,
  CtrlPgUp,
  CtrlPgDn,
  Enter,
  Backspace,
};

// A key already decoded to the DOS keyboard's terms: a plain character, or an
// extended key given by its BIOS scan code.
struct DosKey {
  bool extended = false;
  std::uint8_t code = 0;
  friend bool operator==(const DosKey&, const DosKey&) = default;
};

// What a backend's input gives: one terminal byte, a key the terminal
// library decoded, a mouse report, a resize, a key already in DOS terms
// (headless scripts), or the end of input.
struct InputEvent {
  enum class Kind : std::uint8_t { Byte, Named, Mouse, Resize, Key, EndOfInput };
  Kind kind = Kind::Byte;
  std::uint8_t byte = 0;                     // Kind::Byte
  TermKey named{};                           // Kind::Named
  DosKey key{};                              // Kind::Key
  int mouseX = 0, mouseY = 0;                // Kind::Mouse: 1-based cell
  bool leftDown = false, rightDown = false;  // Kind::Mouse: buttons held
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Row and column are 0-based; the cells are a run on one row.
  virtual void WriteCells(int row, int col, std::span<const Cell> cells) = 0;
  // Row and column 0-based.
  virtual void PlaceCursor(int row, int col, CursorShape shape) = 0;
  // Makes everything written so far visible.
  virtual void Flush() = 0;
  // Waits up to timeoutMs (negative: without limit) for input.
  virtual std::optional<InputEvent> ReadInput(int timeoutMs) = 0;
  // Milliseconds on a monotonic clock (virtual in the headless backend).
  virtual std::int64_t NowMs() = 0;
  virtual void Sleep(int ms) = 0;
  // Sounds a tone; the call does not wait for it to end.
  virtual void Tone(int hz, int ms) = 0;
  // Whether the backend lost its picture and needs every cell again
  // (after a resize, say). Reading it clears it.
  virtual bool TakeRepaintRequest() { return false; }
  // A terminal whose character set is not UTF-8: the code page 437 byte
  // each byte it sends stands for (-1: a letter page 437 lacks). Null: the
  // bytes are UTF-8.
  virtual const std::array<std::int16_t, 256>* TypedCharacters() const { return nullptr; }
  // Puts the user's terminal back as it was found. Safe to call twice.
  virtual void Restore() {}
  // The next Restore leaves the program's last screen visible on the
  // user's terminal instead of taking it away.
  virtual void KeepScreenOnRestore() {}
};

}  // namespace platform
