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
  // tigetstr's -1 (not a string capability) is an integer cast to a pointer.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  std::string out = s;
  for (std::size_t at; (at = out.find("$<")) != std::string::npos;) {
    const std::size_t end = out.find('>', at);
    out.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
  }
  return out;
}

std::string WithParams(const std::string& format, int a, int b = 0) {
  if (format.empty()) return {};
  const char* s = tiparm(format.c_str(), a, b);
  return s ? std::string(s) : std::string();
}

}  // namespace

std::string TerminalString(const char* name) { return WithoutPadding(tigetstr(name)); }

TerminalStrings LoadTerminalStrings() {
  TerminalStrings t;
  t.cup = TerminalString("cup");
  t.hpa = TerminalString("hpa");
  t.vpa = TerminalString("vpa");
  t.cuf = TerminalString("cuf");
  t.cub = TerminalString("cub");
  t.cud = TerminalString("cud");
  t.cuu = TerminalString("cuu");
  t.cuf1 = TerminalString("cuf1");
  t.cub1 = TerminalString("cub1");
  t.cuu1 = TerminalString("cuu1");
  t.clear = TerminalString("clear");
  t.sgr0 = TerminalString("sgr0");
  t.setaf = TerminalString("setaf");
  t.setab = TerminalString("setab");
  t.bold = TerminalString("bold");
  t.blink = TerminalString("blink");
  t.rev = TerminalString("rev");
  t.civis = TerminalString("civis");
  t.cnorm = TerminalString("cnorm");
  t.cvvis = TerminalString("cvvis");
  t.ss = TerminalString("Ss");
  t.se = TerminalString("Se");
  t.rmam = TerminalString("rmam");
  t.smam = TerminalString("smam");
  t.smacs = TerminalString("smacs");
  t.rmacs = TerminalString("rmacs");
  t.autoMargins = tigetflag("am") > 0;
  t.eatNewline = tigetflag("xenl") > 0;
  t.colours = std::max(tigetnum("colors"), 0);
  return t;
}

namespace {

// The shortest move from one place to another along a line (a row or a
// column); nothing when the terminal has no string for it.
std::optional<std::string> Along(int from, int to, const std::string& absolute,
                                 const std::string& forward, const std::string& forward1,
                                 const std::string& back, const std::string& back1) {
  if (from == to) return std::string();
  std::optional<std::string> best;
  const auto shorter = [&best](std::string s) {
    if (!s.empty() && (!best || s.size() < best->size())) best = std::move(s);
  };
  shorter(WithParams(absolute, to));
  const int d = to - from;
  if (d > 0) {
    shorter(WithParams(forward, d));
    if (d == 1) shorter(forward1);
  } else {
    shorter(WithParams(back, -d));
    if (!back1.empty() && -d <= 8) {
      std::string steps;
      for (int i = 0; i < -d; ++i) steps += back1;
      shorter(steps);
    }
  }
  return best;
}

}  // namespace

std::string CursorMove(const TerminalStrings& t, std::optional<std::pair<int, int>> from, int row,
                       int col) {
  std::string best = WithParams(t.cup, row, col);
  if (!from) return best;
  if (from->first == row && from->second == col) return {};
  const std::optional<std::string> across =
      Along(from->second, col, t.hpa, t.cuf, t.cuf1, t.cub, t.cub1);
  const std::optional<std::string> down = Along(from->first, row, t.vpa, t.cud, {}, t.cuu, t.cuu1);
  if (across && down && down->size() + across->size() < best.size()) best = *down + *across;
  return best;
}

TerminalLook LookOf(std::uint8_t attr, int colours) {
  TerminalLook look;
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

TerminalOutput::TerminalOutput(TerminalStrings strings, bool utf8)
    : strings_(std::move(strings)), utf8_(utf8) {
  if (strings_.setaf.empty() || strings_.setab.empty() || strings_.colours < 8)
    strings_.colours = 0;
}

TerminalOutput::TerminalOutput(TerminalStrings strings, TerminalCharset charset)
    : TerminalOutput(std::move(strings), false) {
  if (strings_.smacs.empty() || strings_.rmacs.empty()) charset.lineDrawing.fill(0);
  charset_ = std::move(charset);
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

void TerminalOutput::LineDrawing(bool on) {
  if (lineDrawing_ == on) return;
  out_ += on ? strings_.smacs : strings_.rmacs;
  lineDrawing_ = on;
}

void TerminalOutput::Normal() {
  // Others write in the terminal's own set.
  if (charset_) LineDrawing(false);
  if (penNormal_) return;
  out_ += strings_.sgr0;  // which never turns the line-drawing set on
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
  if (charset_) lineDrawing_.reset();
  pen_.reset();
  penNormal_ = false;
  row_.reset();
  col_.reset();
  shape_.reset();
}

void TerminalOutput::MoveTo(int row, int col) {
  std::optional<std::pair<int, int>> from;
  if (row_ && col_) from.emplace(*row_, *col_);
  out_ += CursorMove(strings_, from, row, col);
  row_ = row;
  col_ = col;
}

void TerminalOutput::Pen(std::uint8_t attr) {
  if (pen_ == attr) return;
  const TerminalLook want = LookOf(attr, strings_.colours);
  TerminalLook have;
  bool known = penNormal_;
  if (pen_) {
    have = LookOf(*pen_, strings_.colours);
    known = true;
  }
  // An attribute can only be taken away by resetting them all.
  if (!known || (have.bold && !want.bold) || (have.blink && !want.blink) ||
      (have.reverse && !want.reverse)) {
    out_ += strings_.sgr0;
    if (charset_) lineDrawing_.reset();  // some terminals' sgr0 leaves the line-drawing set
    have = TerminalLook{};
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
  if (!charset_) {
    AppendUtf8(out_, Glyph(c.ch));
    return;
  }
  const std::string& bytes = charset_->bytes[c.ch];
  if (!bytes.empty()) {
    LineDrawing(false);
    out_ += bytes;
  } else if (const char line = charset_->lineDrawing[c.ch]) {
    LineDrawing(true);
    out_ += line;
  } else {
    LineDrawing(false);
    out_ += Cp437ToAscii(c.ch);
  }
}

void TerminalOutput::Cells(int row, int col, std::span<const Cell> cells) {
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_) return;
  if (cells.size() > static_cast<std::size_t>(cols_ - col))
    cells = cells.first(static_cast<std::size_t>(cols_ - col));
  if (cells.empty()) return;
  const int end = col + static_cast<int>(cells.size());
  // The last cell of a terminal that wraps at once would scroll it.
  const bool lastCell =
      row == rows_ - 1 && end == cols_ && strings_.autoMargins && !strings_.eatNewline;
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
