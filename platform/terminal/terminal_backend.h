// The real display: the screen buffer shown on the user's terminal through
// ncursesw, keys and mouse read from it, the terminal put back on every way
// out (normal end, signals, crashes as far as is safe).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/screen/screen.h"
#include "platform/settings.h"
#include "platform/types.h"

namespace platform {

// The terminal must show at least this much to hold the screen.
inline constexpr int TerminalMinRows = 25;
inline constexpr int TerminalMinCols = ScreenCols;

// Sets the terminal up for the program. Returns nullptr with a one-line
// error when standard input or output is not a terminal or the terminal type
// is unknown or unusable. Sets settings.mono when the terminal has no colours.
std::unique_ptr<Backend> OpenTerminalBackend(Settings& settings, std::string& error);

class TerminalBackend : public Backend {
 public:
  struct Options {
    bool utf8 = true;  // glyphs as Unicode; otherwise ASCII stand-ins
    bool mouse = false;
    bool linuxConsole = false;  // its own bell pitch and length sequences
  };
  bool HasColours() const { return colours_; }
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

 private:
  friend std::unique_ptr<Backend> OpenTerminalBackend(Settings& settings, std::string& error);
  // Takes over the terminal OpenTerminalBackend has opened with curses.
  explicit TerminalBackend(const Options& options);
  void DrawCells(int row, int col, std::span<const Cell> cells);
  // The character a cell's byte is shown as; never a control.
  char32_t Glyph(std::uint8_t ch) const;
  void SetUpColours();
  void LookUpKeys();
  void ApplyCursorShape();
  void Redraw();
  void HandleResize();
  // The program's screen as text with colours, for the user's own screen.
  std::string ScreenAsText() const;
  std::optional<InputEvent> TranslateMouse();

  Options options_;
  // Keys with no fixed curses code, found in terminfo at start-up.
  std::vector<std::pair<int, TermKey>> lookedUpKeys_;
  bool colours_ = false;
  bool sixteenColours_ = false;  // bright foregrounds as colours, not bold
  // What the program's screen holds, kept so that a terminal too small for
  // a while can be given it back unchanged.
  std::array<Cell, TerminalMinRows * TerminalMinCols> cells_{};
  int cursorRow_ = 0, cursorCol_ = 0;
  CursorShape shape_ = CursorShape::Line;
  std::optional<CursorShape> shownShape_;
  bool tooSmall_ = false;
  bool repaint_ = false;
  bool restored_ = false;
  bool keepScreen_ = false;
  bool leftDown_ = false, rightDown_ = false;
};

}  // namespace platform
