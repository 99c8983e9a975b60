#include "platform/terminal/terminal_output.h"

#include <algorithm>
#include <utility>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncurses.h>
#include <term.h>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace platform {
namespace {

// DOS colour order (1 blue, 4 red) to the terminal's (1 red, 4 blue).
constexpr int AnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Padding ("$<5>") only matters to terminals slower than any still in use;
// these strings are written as they are.
std::string WithoutPadding(const char* s) {
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  std::string out = s;
  for (std::size_t at; (at = out.find("$<")) != std::string::npos;) {
    const std::size_t end = out.find('>', at);
    out.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
  }
  return out;
}

std::string String(const char* name) { return WithoutPadding(tigetstr(name)); }

std::string WithParams(const std::string& format, int a, int b = 0) {
  if (format.empty()) return {};
  const char* s = tiparm(format.c_str(), a, b);
  return s ? std::string(s) : std::string();
}

// How an attribute byte looks on this terminal.
struct Look {
  bool bold = false, blink = false, reverse = false;
  int fg = -1, bg = -1;  // palette indexes; -1 the terminal's own
  friend bool operator==(const Look&, const Look&) = default;
};

Look LookOf(std::uint8_t attr, int colours) {
  Look look;
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  look.blink = (attr & 0x80) != 0;
  if (colours >= 16) {
    look.fg = AnsiColour[fg & 7] + (fg >= 8 ? 8 : 0);
    look.bg = AnsiColour[bg];
  } else if (colours >= 8) {
    // Bright foregrounds are bold where only 8 colours exist.
    look.fg = AnsiColour[fg & 7];
    look.bg = AnsiColour[bg];
    look.bold = fg >= 8;
  } else {
    // Without colours: a background lighter than the text is reverse
    // video (highlights, bars), a bright foreground is bold.
    look.reverse = bg > (fg & 7);
    look.bold = fg >= 8;
  }
  return look;
}

}  // namespace

TerminalStrings LoadTerminalStrings() {
  TerminalStrings t;
  t.cup = String("cup");
  t.clear = String("clear");
  t.sgr0 = String("sgr0");
  t.setaf = String("setaf");
  t.setab = String("setab");
  t.bold = String("bold");
  t.blink = String("blink");
  t.rev = String("rev");
  t.civis = String("civis");
  t.cnorm = String("cnorm");
  t.cvvis = String("cvvis");
  t.ss = String("Ss");
  t.se = String("Se");
  t.rmam = String("rmam");
  t.smam = String("smam");
  t.autoMargins = tigetflag("am") > 0;
  t.eatNewline = tigetflag("xenl") > 0;
  t.colours = std::max(tigetnum("colors"), 0);
  return t;
}

TerminalOutput::TerminalOutput(TerminalStrings strings, bool utf8)
    : strings_(std::move(strings)), utf8_(utf8) {
  if (strings_.setaf.empty() || strings_.setab.empty() || strings_.colours < 8)
    strings_.colours = 0;
}

void TerminalOutput::SetSize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  // A resize may have moved the cursor or wrapped the lines under it.
  row_.reset();
  col_.reset();
}

char32_t TerminalOutput::Glyph(std::uint8_t ch) const {
  const char32_t glyph = utf8_ ? Cp437ToUnicode(ch) : static_cast<unsigned char>(Cp437ToAscii(ch));
  // Nothing from the program's data may reach the terminal as a control.
  return (glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) ? U' ' : glyph;
}

void TerminalOutput::Normal() {
  if (penNormal_) return;
  out_ += strings_.sgr0;
  penNormal_ = true;
  pen_.reset();
}

void TerminalOutput::Clear() {
  // Terminals that erase in the current background would paint it all.
  Normal();
  out_ += strings_.clear;
  row_ = 0;
  col_ = 0;
}

void TerminalOutput::Forget() {
  pen_.reset();
  penNormal_ = false;
  row_.reset();
  col_.reset();
  shape_.reset();
}

void TerminalOutput::MoveTo(int row, int col) {
  if (row_ == row && col_ == col) return;
  out_ += WithParams(strings_.cup, row, col);
  row_ = row;
  col_ = col;
}

void TerminalOutput::Pen(std::uint8_t attr) {
  if (pen_ == attr) return;
  const Look want = LookOf(attr, strings_.colours);
  Look have;
  bool known = penNormal_;
  if (pen_) {
    have = LookOf(*pen_, strings_.colours);
    known = true;
  }
  // An attribute can only be taken away by resetting them all.
  if (!known || (have.bold && !want.bold) || (have.blink && !want.blink) ||
      (have.reverse && !want.reverse)) {
    out_ += strings_.sgr0;
    have = Look{};
  }
  if (want.bold && !have.bold) out_ += strings_.bold;
  if (want.blink && !have.blink) out_ += strings_.blink;
  if (want.reverse && !have.reverse) out_ += strings_.rev;
  if (want.fg != have.fg) out_ += WithParams(strings_.setaf, want.fg);
  if (want.bg != have.bg) out_ += WithParams(strings_.setab, want.bg);
  pen_ = attr;
  penNormal_ = false;
}

void TerminalOutput::Put(Cell c) {
  Pen(c.attr);
  AppendUtf8(out_, Glyph(c.ch));
}

void TerminalOutput::Cells(int row, int col, std::span<const Cell> cells) {
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return;
  if (cells.size() > static_cast<std::size_t>(cols_ - col))
    cells = cells.first(static_cast<std::size_t>(cols_ - col));
  if (cells.empty()) return;
  const int end = col + static_cast<int>(cells.size());
  // The last cell of a terminal that wraps at once would scroll it.
  const bool lastCell = row == rows_ - 1 && end == cols_ && strings_.autoMargins &&
                        !strings_.eatNewline;
  if (lastCell && strings_.rmam.empty()) {
    cells = cells.first(cells.size() - 1);
    if (cells.empty()) return;
  }
  MoveTo(row, col);
  if (lastCell) out_ += strings_.rmam;
  for (const Cell c : cells) Put(c);
  if (lastCell) out_ += strings_.smam;
  // Past the last column the cursor waits to wrap, or has: not known.
  if (end >= cols_) {
    row_.reset();
    col_.reset();
  } else {
    col_ = end;
  }
}

void TerminalOutput::Text(std::span<const Cell> cells) {
  for (const Cell c : cells) Put(c);
  row_.reset();
  col_.reset();
}

void TerminalOutput::Message(int row, std::string_view text) {
  Normal();
  MoveTo(row, 0);
  out_ += text;
  row_.reset();
  col_.reset();
}

void TerminalOutput::Cursor(int row, int col, CursorShape shape) {
  if (shape == CursorShape::Hidden) {
    if (shape_ != CursorShape::Hidden) out_ += strings_.civis;
    shape_ = CursorShape::Hidden;
    return;
  }
  MoveTo(row, col);
  if (shape_ == shape) return;
  // Shown first: on some terminals (tmux, GNU screen) the strings that set
  // the shape do not show a hidden cursor.
  out_ += strings_.cnorm;
  // Blinking block or underline, as the PC's.
  if (!strings_.ss.empty()) {
    out_ += WithParams(strings_.ss, shape == CursorShape::Block ? 1 : 3);
  } else if (shape == CursorShape::Block) {
    out_ += strings_.cvvis;
  }
  shape_ = shape;
}

std::string TerminalOutput::Take() { return std::exchange(out_, {}); }

}  // namespace platform
