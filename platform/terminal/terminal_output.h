// The bytes a frame sends to the terminal: cells, colours and the cursor as
// the terminal's own (terminfo) strings. What the terminal already shows —
// its colours and attributes, where its cursor is, whether it is visible —
// is kept, so a frame sends only what changes it, and nothing the next frame
// would undo.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/backend.h"
#include "platform/terminal/terminal_charset.h"
#include "platform/types.h"

namespace platform {

// Terminfo strings without their padding; empty when the terminal has none.
struct TerminalStrings {
  std::string cup, clear;
  // Moves along a row or column; cud1 is left out: the terminal driver
  // may turn its line feed into a carriage return and a line feed.
  std::string hpa, vpa, cuf, cub, cud, cuu, cuf1, cub1, cuu1;
  std::string sgr0, setaf, setab, bold, blink, rev;
  std::string civis, cnorm, cvvis;
  std::string ss, se;  // cursor style (a number, as DECSCUSR takes it)
  std::string rmam, smam;
  std::string smacs, rmacs;  // into and out of the line-drawing set
  bool autoMargins = false;  // am: writing the last column moves on to the next line
  bool eatNewline = false;   // xenl: ... only when the next character comes
  int colours = 0;           // colors#: fewer than 8 is treated as none
};

// The strings of the terminal curses has set up.
TerminalStrings LoadTerminalStrings();
// One string capability of that terminal, the same way; empty if it has none.
std::string TerminalString(const char* name);

// The shortest of the terminal's strings that takes its cursor from `from`
// (row, column; nothing when not known) to (row, col): a move to the
// place, or one along the row and one along the column. Empty when the
// cursor is there already.
std::string CursorMove(const TerminalStrings& t, std::optional<std::pair<int, int>> from, int row,
                       int col);

// How an attribute byte looks on a terminal with that many colours.
struct TerminalLook {
  bool bold = false, blink = false, reverse = false;
  int fg = -1, bg = -1;  // palette indexes; -1 the terminal's own
  friend bool operator==(const TerminalLook&, const TerminalLook&) = default;
};
TerminalLook LookOf(std::uint8_t attr, int colours);

class TerminalOutput {
 public:
  TerminalOutput(TerminalStrings strings, bool utf8);
  // A terminal in a locale of another set: each character as that set or
  // the line-drawing set has it, else a plain ASCII stand-in.
  TerminalOutput(TerminalStrings strings, TerminalCharset charset);

  bool HasColours() const { return strings_.colours >= 8; }
  bool AutoMargins() const { return strings_.autoMargins; }
  bool WaitsToWrap() const { return strings_.eatNewline; }
  // The terminal's size; the program draws in its top left 80 x 25.
  void SetSize(int rows, int cols);

  // Blanks the whole terminal in its own colours; the cursor goes home.
  void Clear();
  // A run of cells on one row from col (both 0-based), moving there first
  // unless the terminal's cursor already is there.
  void Cells(int row, int col, std::span<const Cell> cells);
  // Cells at wherever the terminal's cursor is (the kept screen, written as
  // plain lines on the user's own screen).
  void Text(std::span<const Cell> cells);
  // A line of plain text at the start of a row, in the terminal's own colours.
  void Message(int row, std::string_view text);
  // Ends a frame: the cursor goes to (row, col) and takes its shape; a
  // hidden cursor is not moved.
  void Cursor(int row, int col, CursorShape shape);
  // The terminal's own colours and no attributes, for what others write next.
  void Normal();
  // A control string of the program's own that changes neither colours nor
  // the cursor.
  void Raw(std::string_view bytes) { out_ += bytes; }
  // Something else wrote to the terminal: nothing of its state is known.
  void Forget();

  bool Pending() const { return !out_.empty(); }
  // The bytes gathered since the last call, which the caller writes in one go.
  std::string Take();

  // The character a cell's byte is shown as; never a control.
  char32_t Glyph(std::uint8_t ch) const;

 private:
  void MoveTo(int row, int col);
  void Pen(std::uint8_t attr);
  void Put(Cell c);
  void LineDrawing(bool on);

  TerminalStrings strings_;
  bool utf8_;
  std::optional<TerminalCharset> charset_;
  std::optional<bool> lineDrawing_ = false;  // in the line-drawing set; nothing: not known
  int rows_ = 25, cols_ = 80;
  std::string out_;
  // What the terminal shows; nothing when not known.
  std::optional<std::uint8_t> pen_;   // the attribute its text takes
  bool penNormal_ = false;            // ... or its own colours, after sgr0
  std::optional<int> row_, col_;      // its cursor
  std::optional<CursorShape> shape_;  // its cursor's look
};

}  // namespace platform
