#include "platform/terminal/terminal_backend.h"

#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncurses.h>
#include <term.h>

#include "platform/cp437.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/utf8.h"

namespace platform {
namespace {

// Waiting longer after an Esc delays a lone Esc; the decoder pairs Esc and
// a letter itself.
constexpr int CursesEscDelayMs = 25;

// Modes this program turns on by hand (ncurses knows nothing of them).
constexpr std::string_view MetaSendsEscapeOn = "\x1b[?1036h";
constexpr std::string_view MetaSendsEscapeOff = "\x1b[?1036l";
constexpr std::string_view AllMotionOn = "\x1b[?1003h";
constexpr std::string_view MouseOff = "\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?1006l";
constexpr std::string_view LinuxBellDefaults = "\x1b[10]\x1b[11]";

// DOS colour order (1 blue, 4 red) to curses order (1 red, 4 blue).
constexpr short CursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Sends a control string of ours. curses keeps no output of its own pending
// between refreshes, so sent right after one (or before endwin) it keeps
// its place on the wire.
void Send(std::string_view s) {
  std::fflush(stdout);
  while (!s.empty()) {
    const ssize_t w = ::write(STDOUT_FILENO, s.data(), s.size());
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    s.remove_prefix(static_cast<std::size_t>(w));
  }
}

// A terminfo string capability, empty when the terminal has none. Padding
// ("$<5>") is curses' business and is left out: these strings are written raw.
std::string Capability(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  std::string out = s;
  for (std::size_t at; (at = out.find("$<")) != std::string::npos;) {
    const std::size_t end = out.find('>', at);
    out.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
  }
  return out;
}

std::string CursorStyle(int style) {
  const char* ss = tigetstr("Ss");
  if (ss == nullptr || ss == reinterpret_cast<const char*>(-1)) return {};
  const char* s = tiparm(ss, style);
  return s ? std::string(s) : std::string();
}

// Turns off what this program turned on by hand, curses' own modes aside.
std::string ModesOff(const TerminalBackend::Options& options) {
  std::string off;
  if (options.mouse) off += MouseOff;
  off += MetaSendsEscapeOff;
  if (options.linuxConsole) off += LinuxBellDefaults;
  off += Capability("Se");  // the terminal's own cursor style
  return off;
}

bool Utf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The user's locale when it is UTF-8, otherwise C.UTF-8; false: no UTF-8 at all.
bool ChooseLocale() {
  std::setlocale(LC_ALL, "");
  if (Utf8Locale()) return true;
  if (std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr && Utf8Locale()) return true;
  std::setlocale(LC_ALL, "");
  return false;
}

std::optional<TermKey> FixedKey(int ch) {
  if (ch >= KEY_F(1) && ch <= KEY_F(12))
    return static_cast<TermKey>(static_cast<int>(TermKey::F1) + (ch - KEY_F(1)));
  switch (ch) {
    case KEY_UP:
      return TermKey::Up;
    case KEY_DOWN:
      return TermKey::Down;
    case KEY_LEFT:
      return TermKey::Left;
    case KEY_RIGHT:
      return TermKey::Right;
    case KEY_HOME:
    case KEY_A1:
      return TermKey::Home;
    case KEY_END:
    case KEY_C1:
      return TermKey::End;
    case KEY_PPAGE:
    case KEY_A3:
      return TermKey::PgUp;
    case KEY_NPAGE:
    case KEY_C3:
      return TermKey::PgDn;
    case KEY_IC:
      return TermKey::Ins;
    case KEY_DC:
      return TermKey::Del;
    case KEY_BTAB:
      return TermKey::ShiftTab;
    case KEY_ENTER:
      return TermKey::Enter;
    case KEY_BACKSPACE:
      return TermKey::Backspace;
    default:
      return std::nullopt;
  }
}

bool InputHungUp() {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

std::string EnlargeMessage() {
  return "Please enlarge the terminal to at least " + std::to_string(TerminalMinCols) + " x " +
         std::to_string(TerminalMinRows) + " (it is " + std::to_string(COLS) + " x " +
         std::to_string(LINES) + " now).";
}

// Longest single wait in curses' read, so a resize is noticed promptly.
constexpr int ResizeCheckMs = 200;

// The terminal modes before curses touched them, for the signal handlers.
termios startupTermios{};

}  // namespace

TerminalBackend::TerminalBackend(const Options& options) : options_(options) {
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  set_escdelay(CursesEscDelayMs);
  SetUpColours();
  LookUpKeys();
  if (options_.mouse) {
    mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
    mouseinterval(0);  // presses and releases as they come, no click waits
  }
  erase();
  refresh();
  Send(MetaSendsEscapeOn);
  if (options_.mouse) Send(AllMotionOn);

  // What a signal handler writes: every mode of ours off, then what curses'
  // own end would send.
  std::string reset = ModesOff(options_);
  reset += Capability("sgr0");
  reset += Capability("cnorm");
  reset += Capability("rmkx");
  reset += Capability("rmcup");
  ArmTerminalSignals(reset, startupTermios);

  HandleResize();
  repaint_ = false;
}

TerminalBackend::~TerminalBackend() { Restore(); }

void TerminalBackend::SetUpColours() {
  colours_ = has_colors();
  if (!colours_) return;
  start_color();
  // Pair 0 is the terminal's own; every combination needs one of the others.
  sixteenColours_ = COLORS >= 16 && COLOR_PAIRS > 16 * 8;
  const int foregrounds = sixteenColours_ ? 16 : 8;
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < foregrounds; ++fg) {
      const int pair = 1 + bg * foregrounds + fg;
      if (pair >= COLOR_PAIRS) continue;
      const auto f = static_cast<short>(CursesColour[fg & 7] + (fg >= 8 ? 8 : 0));
      init_pair(static_cast<short>(pair), f, CursesColour[bg]);
    }
  }
}

void TerminalBackend::LookUpKeys() {
  struct Named {
    const char* capability;
    TermKey key;
  };
  constexpr Named extended[] = {
      {"kLFT5", TermKey::CtrlLeft}, {"kRIT5", TermKey::CtrlRight}, {"kHOM5", TermKey::CtrlHome},
      {"kEND5", TermKey::CtrlEnd},  {"kPRV5", TermKey::CtrlPgUp},  {"kNXT5", TermKey::CtrlPgDn},
  };
  for (const Named& n : extended) {
    const std::string sequence = Capability(n.capability);
    if (sequence.empty()) continue;
    const int code = key_defined(sequence.c_str());
    if (code > 0) lookedUpKeys_.emplace_back(code, n.key);
  }
}

char32_t TerminalBackend::Glyph(std::uint8_t ch) const {
  const char32_t glyph =
      options_.utf8 ? Cp437ToUnicode(ch) : static_cast<unsigned char>(Cp437ToAscii(ch));
  // Nothing from the program's data may reach the terminal as a control.
  return (glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) ? U' ' : glyph;
}

void TerminalBackend::DrawCells(int row, int col, std::span<const Cell> cells) {
  std::vector<cchar_t> line(cells.size() + 1);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const Cell c = cells[i];
    char32_t glyph = Glyph(c.ch);
    const int fg = c.attr & 0x0F;
    const int bg = (c.attr >> 4) & 0x07;
    attr_t attrs = (c.attr & 0x80) ? A_BLINK : A_NORMAL;
    int pair = 0;
    if (colours_) {
      const int foregrounds = sixteenColours_ ? 16 : 8;
      pair = 1 + bg * foregrounds + (sixteenColours_ ? fg : (fg & 7));
      if (pair >= COLOR_PAIRS) {
        // A combination beyond the terminal's pairs (on a 64-pair terminal
        // only light grey on light grey) is a blank of its background.
        glyph = U' ';
        pair = 1 + bg * foregrounds;
        if (pair >= COLOR_PAIRS) pair = 0;
      }
      if (!sixteenColours_ && fg >= 8) attrs |= A_BOLD;
    } else {
      // Without colours: a background lighter than the text is reverse
      // video (highlights, bars), a bright foreground is bold.
      if (bg > (fg & 7)) attrs |= A_REVERSE;
      if (fg >= 8) attrs |= A_BOLD;
    }
    const wchar_t text[2] = {static_cast<wchar_t>(glyph), L'\0'};
    setcchar(&line[i], text, attrs, static_cast<short>(pair), nullptr);
  }
  mvwadd_wchnstr(stdscr, row, col, line.data(), static_cast<int>(cells.size()));
}

void TerminalBackend::WriteCells(int row, int col, std::span<const Cell> cells) {
  if (row < 0 || row >= TerminalMinRows || col < 0 || col >= TerminalMinCols) return;
  const auto count =
      std::min<std::size_t>(cells.size(), static_cast<std::size_t>(TerminalMinCols - col));
  const auto run = cells.first(count);
  std::copy(run.begin(), run.end(), cells_.begin() + row * TerminalMinCols + col);
  if (!tooSmall_ && !restored_) DrawCells(row, col, run);
}

void TerminalBackend::PlaceCursor(int row, int col, CursorShape shape) {
  cursorRow_ = std::clamp(row, 0, TerminalMinRows - 1);
  cursorCol_ = std::clamp(col, 0, TerminalMinCols - 1);
  shape_ = shape;
}

void TerminalBackend::ApplyCursorShape() {
  if (shownShape_ == shape_) return;
  shownShape_ = shape_;
  curs_set(shape_ == CursorShape::Hidden ? 0 : shape_ == CursorShape::Block ? 2 : 1);
  wrefresh(stdscr);
  // Blinking block or underline, as the PC's; after curses' own cursor
  // strings, which may reset the style.
  if (shape_ != CursorShape::Hidden) Send(CursorStyle(shape_ == CursorShape::Block ? 1 : 3));
}

void TerminalBackend::Flush() {
  if (restored_) return;
  if (!tooSmall_) wmove(stdscr, cursorRow_, cursorCol_);
  wrefresh(stdscr);
  if (!tooSmall_) ApplyCursorShape();
}

void TerminalBackend::Redraw() {
  erase();
  for (int row = 0; row < TerminalMinRows; ++row)
    DrawCells(row, 0,
              std::span<const Cell>(cells_).subspan(row * TerminalMinCols, TerminalMinCols));
  shownShape_.reset();
  Flush();
}

void TerminalBackend::HandleResize() {
  tooSmall_ = LINES < TerminalMinRows || COLS < TerminalMinCols;
  if (tooSmall_) {
    erase();
    mvaddnstr(0, 0, EnlargeMessage().c_str(), COLS);
    curs_set(0);
    shownShape_ = CursorShape::Hidden;
    refresh();
  } else {
    Redraw();
  }
  repaint_ = true;
}

std::optional<InputEvent> TerminalBackend::TranslateMouse() {
  MEVENT me{};
  if (getmouse(&me) != OK) return std::nullopt;
  const mmask_t b = me.bstate;
  if (b & (BUTTON1_PRESSED | BUTTON1_CLICKED)) leftDown_ = true;
  if (b & (BUTTON3_PRESSED | BUTTON3_CLICKED)) rightDown_ = true;
  InputEvent ev;
  ev.kind = InputEvent::Kind::Mouse;
  ev.mouseX = me.x + 1;
  ev.mouseY = me.y + 1;
  ev.leftDown = leftDown_;
  ev.rightDown = rightDown_;
  // A click is a press reported once; the button is up again after it.
  if (b & (BUTTON1_RELEASED | BUTTON1_CLICKED)) leftDown_ = false;
  if (b & (BUTTON3_RELEASED | BUTTON3_CLICKED)) rightDown_ = false;
  if (b & BUTTON1_RELEASED) ev.leftDown = false;
  if (b & BUTTON3_RELEASED) ev.rightDown = false;
  return ev;
}

std::optional<InputEvent> TerminalBackend::ReadInput(int timeoutMs) {
  if (restored_) return InputEvent{.kind = InputEvent::Kind::EndOfInput};
  const std::int64_t deadline = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
  for (;;) {
    // Never blocks for long: a resize signalled just before curses starts
    // its read would otherwise go unseen until the next key.
    const int wait =
        timeoutMs < 0 ? ResizeCheckMs
                      : static_cast<int>(std::clamp<std::int64_t>(deadline - NowMs(), 0,
                                                                  ResizeCheckMs));
    wtimeout(stdscr, wait);
    if (!tooSmall_) wmove(stdscr, cursorRow_, cursorCol_);
    const int ch = wgetch(stdscr);
    if (ch == ERR) {
      if (timeoutMs >= 0 && NowMs() >= deadline) return std::nullopt;
      if (InputHungUp()) return InputEvent{.kind = InputEvent::Kind::EndOfInput};
      continue;  // interrupted by a signal
    }
    if (ch == KEY_RESIZE) {
      HandleResize();
      return InputEvent{.kind = InputEvent::Kind::Resize};
    }
    if (ch == KEY_MOUSE) {
      if (auto ev = TranslateMouse()) return ev;
      continue;
    }
    if (ch >= 0 && ch <= 0xFF) {
      InputEvent ev;
      ev.kind = InputEvent::Kind::Byte;
      ev.byte = static_cast<std::uint8_t>(ch);
      return ev;
    }
    std::optional<TermKey> key = FixedKey(ch);
    for (const auto& [code, named] : lookedUpKeys_)
      if (code == ch) key = named;
    if (key) {
      InputEvent ev;
      ev.kind = InputEvent::Kind::Named;
      ev.named = *key;
      return ev;
    }
    // A key with no DOS meaning: wait on for the next one.
  }
}

std::int64_t TerminalBackend::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TerminalBackend::Sleep(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void TerminalBackend::Tone(int hz, int ms) {
  if (restored_) return;
  if (options_.linuxConsole && hz > 0) {
    // The console's own bell takes a pitch and a length first.
    Send("\x1b[10;" + std::to_string(hz) + "]\x1b[11;" + std::to_string(std::max(ms, 1)) + "]");
  }
  beep();
}

bool TerminalBackend::TakeRepaintRequest() { return std::exchange(repaint_, false); }

void TerminalBackend::Restore() {
  if (restored_) return;
  restored_ = true;
  if (options_.mouse) mousemask(0, nullptr);
  Send(ModesOff(options_));
  curs_set(1);
  endwin();
  if (keepScreen_) {
    // Leaving the alternate screen took the program's screen away; it is
    // written again onto the user's own screen, where it stays.
    const std::string text = ScreenAsText();
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  std::fflush(stdout);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &startupTermios);
  // Only now: a signal during the steps above still finds the terminal restored.
  DisarmTerminalSignals();
}

std::string TerminalBackend::ScreenAsText() const {
  // Curses' colour numbers are the ANSI ones.
  std::string out;
  for (int row = 0; row < TerminalMinRows; ++row) {
    int lastAttr = -1;
    for (int col = 0; col < TerminalMinCols; ++col) {
      const Cell c = cells_[static_cast<std::size_t>(row * TerminalMinCols + col)];
      if (colours_ && c.attr != lastAttr) {
        const int fg = c.attr & 0x0F, bg = (c.attr >> 4) & 0x07;
        out += "\x1b[0;" + std::to_string((fg >= 8 ? 90 : 30) + CursesColour[fg & 7]) + ";" +
               std::to_string(40 + CursesColour[bg]) + ((c.attr & 0x80) ? ";5m" : "m");
        lastAttr = c.attr;
      }
      AppendUtf8(out, Glyph(c.ch));
    }
    out += colours_ ? "\x1b[0m\r\n" : "\r\n";
  }
  return out;
}

std::unique_ptr<Backend> OpenTerminalBackend(Settings& settings, std::string& error) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    error = "tessivo: standard input and output must be a terminal";
    return nullptr;
  }
  TerminalBackend::Options options;
  options.utf8 = ChooseLocale();
  options.mouse = settings.mouse;
  const char* term = std::getenv("TERM");
  options.linuxConsole = term != nullptr && std::string_view(term).starts_with("linux");
  ::tcgetattr(STDIN_FILENO, &startupTermios);
  const std::string termName = term ? term : "";
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    error = "tessivo: unknown terminal type \"" + termName + "\" (check TERM)";
    return nullptr;
  }
  if (Capability("cup").empty()) {
    endwin();
    delscreen(screen);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &startupTermios);
    error = "tessivo: the terminal type \"" + termName + "\" cannot place the cursor (check TERM)";
    return nullptr;
  }
  std::unique_ptr<TerminalBackend> backend(new TerminalBackend(options));
  if (!backend->HasColours()) settings.mono = true;
  return backend;
}

}  // namespace platform
