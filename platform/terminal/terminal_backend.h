// The real display: the screen buffer shown on the user's terminal through
// ncursesw, keys and mouse read from it, the terminal put back on every way
// out (normal end, signals, crashes as far as is safe).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/screen/screen.h"
#include "platform/settings.h"
#include "platform/terminal/terminal_output.h"
#include "platform/types.h"

struct _win_st;  // NOLINT(bugprone-reserved-identifier): ncurses' WINDOW, without its header

namespace platform {

// The terminal must show at least this much to hold the screen.
inline constexpr int TerminalMinRows = 25;
inline constexpr int TerminalMinCols = ScreenCols;

// Sets the terminal up for the program. Returns nullptr with a one-line
// error when standard input or output is not a terminal or the terminal type
// is unknown or unusable. Sets settings.mono when the terminal has no colours.
std::unique_ptr<Backend> OpenTerminalBackend(Settings& settings, std::string& error);

// The request shown while the terminal is smaller than that, as lines of at
// most cols characters (no more than rows of them).
std::vector<std::string> EnlargeRequest(int rows, int cols);

class TerminalBackend : public Backend {
 public:
  struct Options {
    bool utf8 = true;  // glyphs as Unicode
    // Otherwise the locale's own set (OpenTerminalCharset), if it has one;
    // without either, ASCII stand-ins.
    std::optional<TerminalCharset> charset;
    bool mouse = false;
    bool linuxConsole = false;  // its own bell pitch and length sequences
  };
  bool HasColours() const { return output_.HasColours(); }
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  void WriteCells(int row, int col, std::span<const Cell> cells) override;
  void PlaceCursor(int row, int col, CursorShape shape) override;
  void Flush() override;
  std::optional<InputEvent> ReadInput(int timeoutMs) override;
  std::int64_t NowMs() override;
  void Sleep(int ms) override;
  void Tone(int hz, int ms) override;
  bool TakeRepaintRequest() override;
  void Restore() override;
  void KeepScreenOnRestore() override { keepScreen_ = true; }
  const std::array<std::int16_t, 256>* TypedCharacters() const override {
    return options_.charset ? &options_.charset->typed : nullptr;
  }

 private:
  friend std::unique_ptr<Backend> OpenTerminalBackend(Settings& settings, std::string& error);
  // Takes over the terminal OpenTerminalBackend has opened with curses.
  TerminalBackend(const Options& options, TerminalStrings strings);
  void DrawCells(int row, int col, std::span<const Cell> cells);
  void LookUpKeys();
  void WriteOut();
  // Every cell again, after the terminal lost its picture.
  void Redraw();
  void ShowEnlargeRequest();
  void HandleResize();
  std::optional<InputEvent> ReadTerminal(int waitMs);
  // The program's screen as lines of text, for the user's own screen.
  void KeptScreen();
  std::optional<InputEvent> TranslateMouse();

  Options options_;
  TerminalOutput output_;
  std::string bell_;
  ::_win_st* keys_ = nullptr;  // curses' WINDOW: a pad that only reads keys
  // Keys with no fixed curses code, found in terminfo at start-up.
  std::vector<std::pair<int, TermKey>> lookedUpKeys_;
  // What the program's screen holds, kept so that a terminal too small for
  // a while can be given it back unchanged.
  std::array<Cell, TerminalMinRows * TerminalMinCols> cells_{};
  int cursorRow_ = 0, cursorCol_ = 0;
  CursorShape shape_ = CursorShape::Line;
  // Keys typed while the terminal is too small, in their order.
  std::deque<InputEvent> waiting_;
  bool clearFirst_ = true;  // nothing of the program's is on the terminal yet
  bool tooSmall_ = false;
  bool repaint_ = false;
  bool restored_ = false;
  bool keepScreen_ = false;
  bool leftDown_ = false, rightDown_ = false;
};

}  // namespace platform
