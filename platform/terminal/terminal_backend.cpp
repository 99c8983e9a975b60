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

#include "platform/terminal/terminal_signals.h"
#include "printing/host/write_all.h"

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

// Writes bytes of ours straight to the terminal (curses keeps nothing of
// its own pending: it draws nothing, only reads keys).
void Send(std::string_view s) {
  std::fflush(stdout);
  printing::WriteAll(STDOUT_FILENO, s);
}

// Turns off what this program turned on by hand, curses' own modes aside.
std::string ModesOff(const TerminalBackend::Options& options) {
  std::string off;
  if (options.mouse) off += MouseOff;
  off += MetaSendsEscapeOff;
  if (options.linuxConsole) off += LinuxBellDefaults;
  off += TerminalString("Se");  // the terminal's own cursor style
  return off;
}

bool Utf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The user's character set, and whether it is UTF-8. A locale named but not
// installed gives C.UTF-8 where there is one, else the C locale. Only the
// character set is taken: curses needs no more, the program's messages and
// numbers are its own, and each further category is files to open at start.
bool ChooseLocale() {
  if (std::setlocale(LC_CTYPE, "") != nullptr) return Utf8Locale();
  return std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr && Utf8Locale();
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

constexpr std::uint8_t CtrlC = 3;

// Longest single wait in curses' read, so a resize is noticed promptly.
constexpr int ResizeCheckMs = 200;

// The terminal modes before curses touched them, for the signal handlers.
termios startupTermios{};

}  // namespace

std::vector<std::string> EnlargeRequest(int rows, int cols) {
  // A size is one word: "80 x 25" is never split between two request.
  constexpr char Joined = '_';
  const std::string text = "Please enlarge the terminal to at least " +
                           std::to_string(TerminalMinCols) + "_x_" +
                           std::to_string(TerminalMinRows) + " (it is " + std::to_string(cols) +
                           "_x_" + std::to_string(rows) + " now).";
  const auto width = static_cast<std::size_t>(std::max(cols, 1));
  std::vector<std::string> request;
  std::string line;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    std::replace(word.begin(), word.end(), Joined, ' ');
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      request.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    // Only a terminal narrower than a word cuts it.
    while (line.size() > width) {
      request.push_back(line.substr(0, width));
      line.erase(0, width);
    }
  }
  if (!line.empty()) request.push_back(line);
  request.resize(std::min(request.size(), static_cast<std::size_t>(std::max(rows, 1))));
  return request;
}

TerminalBackend::TerminalBackend(const Options& options, TerminalStrings strings)
    : options_(options),
      output_(options.charset ? TerminalOutput(std::move(strings), *options.charset)
                              : TerminalOutput(std::move(strings), options.utf8)),
      bell_(TerminalString("bel")) {
  if (bell_.empty()) bell_.assign(1, '\a');
  raw();
  noecho();
  nonl();
  // Keys are read through a pad: reading from a pad never makes curses
  // draw, so every byte on the screen is the program's own.
  keys_ = newpad(1, 1);
  keypad(keys_, TRUE);
  set_escdelay(CursesEscDelayMs);
  LookUpKeys();
  if (options_.mouse) {
    mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
    mouseinterval(0);  // presses and releases as they come, no click waits
  }
  // Sent with the first frame, which goes out in one write.
  output_.Raw(MetaSendsEscapeOn);
  if (options_.mouse) output_.Raw(AllMotionOn);

  // What a signal handler writes: every mode of ours off, then what curses'
  // own end would send.
  std::string reset = ModesOff(options_);
  reset += TerminalString("sgr0");
  reset += TerminalString("cnorm");
  reset += TerminalString("rmkx");
  reset += TerminalString("rmcup");
  ArmTerminalSignals(reset, startupTermios);

  output_.SetSize(LINES, COLS);
  tooSmall_ = LINES < TerminalMinRows || COLS < TerminalMinCols;
  if (tooSmall_) ShowEnlargeRequest();
}

TerminalBackend::~TerminalBackend() { Restore(); }

void TerminalBackend::LookUpKeys() {
  struct Named {
    const char* capability;
    TermKey key;
  };
  constexpr Named Extended[] = {
      {"kLFT5", TermKey::CtrlLeft}, {"kRIT5", TermKey::CtrlRight}, {"kHOM5", TermKey::CtrlHome},
      {"kEND5", TermKey::CtrlEnd},  {"kPRV5", TermKey::CtrlPgUp},  {"kNXT5", TermKey::CtrlPgDn},
  };
  for (const Named& n : Extended) {
    const std::string sequence = TerminalString(n.capability);
    if (sequence.empty()) continue;
    const int code = key_defined(sequence.c_str());
    if (code > 0) lookedUpKeys_.emplace_back(code, n.key);
  }
}

void TerminalBackend::DrawCells(int row, int col, std::span<const Cell> cells) {
  if (clearFirst_) {
    output_.Clear();
    clearFirst_ = false;
  }
  output_.Cells(row, col, cells);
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

void TerminalBackend::WriteOut() {
  if (output_.Pending()) Send(output_.Take());
}

void TerminalBackend::Flush() {
  if (restored_) return;
  if (!tooSmall_) {
    if (clearFirst_) Redraw();
    output_.Cursor(cursorRow_, cursorCol_, shape_);
  }
  WriteOut();
}

void TerminalBackend::Redraw() {
  clearFirst_ = false;
  output_.Clear();
  for (int row = 0; row < TerminalMinRows; ++row)
    output_.Cells(row, 0,
                  std::span<const Cell>(cells_).subspan(row * TerminalMinCols, TerminalMinCols));
}

void TerminalBackend::ShowEnlargeRequest() {
  output_.Clear();
  const std::vector<std::string> request = EnlargeRequest(LINES, COLS);
  for (std::size_t i = 0; i < request.size(); ++i) output_.Message(static_cast<int>(i), request[i]);
  output_.Cursor(0, 0, CursorShape::Hidden);
  WriteOut();
}

void TerminalBackend::HandleResize() {
  output_.SetSize(LINES, COLS);
  tooSmall_ = LINES < TerminalMinRows || COLS < TerminalMinCols;
  if (tooSmall_) {
    ShowEnlargeRequest();
  } else {
    Redraw();
    Flush();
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

std::optional<InputEvent> TerminalBackend::ReadTerminal(int waitMs) {
  wtimeout(keys_, waitMs);
  const int ch = wgetch(keys_);
  if (ch == ERR) return std::nullopt;
  if (ch == KEY_RESIZE) {
    HandleResize();
    return InputEvent{.kind = InputEvent::Kind::Resize};
  }
  if (ch == KEY_MOUSE) return TranslateMouse();
  if (ch >= 0 && ch <= 0xFF) {
    InputEvent ev;
    ev.kind = InputEvent::Kind::Byte;
    ev.byte = static_cast<std::uint8_t>(ch);
    return ev;
  }
  std::optional<TermKey> key = FixedKey(ch);
  for (const auto& [code, named] : lookedUpKeys_)
    if (code == ch) key = named;
  if (!key) return std::nullopt;  // a key with no DOS meaning
  InputEvent ev;
  ev.kind = InputEvent::Kind::Named;
  ev.named = *key;
  return ev;
}

std::optional<InputEvent> TerminalBackend::ReadInput(int timeoutMs) {
  if (restored_) return InputEvent{.kind = InputEvent::Kind::EndOfInput};
  if (!tooSmall_ && !waiting_.empty()) {
    const InputEvent ev = waiting_.front();
    waiting_.pop_front();
    return ev;
  }
  const std::int64_t deadline = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
  for (;;) {
    // Never blocks for long: a resize signalled just before curses starts
    // its read would otherwise go unseen until the next key.
    const int wait =
        timeoutMs < 0
            ? ResizeCheckMs
            : static_cast<int>(std::clamp<std::int64_t>(deadline - NowMs(), 0, ResizeCheckMs));
    const std::optional<InputEvent> ev = ReadTerminal(wait);
    if (!ev) {
      if (timeoutMs >= 0 && NowMs() >= deadline) return std::nullopt;
      if (InputHungUp()) return InputEvent{.kind = InputEvent::Kind::EndOfInput};
      continue;  // interrupted by a signal, or a key with no DOS meaning
    }
    if (ev->kind == InputEvent::Kind::Resize && !tooSmall_ && !waiting_.empty()) {
      // Shown again: the keys typed meanwhile come now, in their order.
      waiting_.push_front(*ev);
    }
    if (!tooSmall_ && !waiting_.empty()) {
      const InputEvent next = waiting_.front();
      waiting_.pop_front();
      return next;
    }
    if (!tooSmall_) return ev;
    // While the screen cannot be shown, keys wait for it; Ctrl-C alone
    // still ends the program. The mouse points at nothing meanwhile.
    const bool ctrlC = ev->kind == InputEvent::Kind::Byte && ev->byte == CtrlC;
    if (ev->kind == InputEvent::Kind::Byte || ev->kind == InputEvent::Kind::Named) {
      if (!ctrlC) {
        waiting_.push_back(*ev);
        continue;
      }
    }
    if (ev->kind == InputEvent::Kind::Mouse) continue;
    return ev;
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
    output_.Raw("\x1b[10;" + std::to_string(hz) + "]\x1b[11;" + std::to_string(std::max(ms, 1)) +
                "]");
  }
  output_.Raw(bell_);
  WriteOut();
}

bool TerminalBackend::TakeRepaintRequest() { return std::exchange(repaint_, false); }

void TerminalBackend::Restore() {
  if (restored_) return;
  restored_ = true;
  HoldStopSignalsForRestore();
  if (options_.mouse) mousemask(0, nullptr);
  // Only what was pending and what undoes the program's own modes; curses'
  // end then leaves the alternate screen.
  output_.Normal();
  output_.Raw(ModesOff(options_));
  output_.Raw(TerminalString("cnorm"));
  WriteOut();
  delwin(keys_);
  keys_ = nullptr;
  endwin();
  if (keepScreen_) {
    // Leaving the alternate screen took the program's screen away; it is
    // written again onto the user's own screen, where it stays.
    output_.Forget();
    KeptScreen();
    WriteOut();
  }
  std::fflush(stdout);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &startupTermios);
  // Only now: a signal during the steps above still finds the terminal restored.
  DisarmTerminalSignals();
}

void TerminalBackend::KeptScreen() {
  // Rows as lines from where the user's cursor is. A row as wide as the
  // terminal ends its line by itself (at once, or with the next character
  // where the terminal waits to wrap); a line end after it would be a blank
  // line, and after the last row it would scroll the first one away. The
  // shell's prompt then starts the line below.
  const bool fillsLine = COLS == TerminalMinCols && output_.AutoMargins();
  const bool wrapsAtOnce = fillsLine && !output_.WaitsToWrap();
  for (int row = 0; row < TerminalMinRows; ++row) {
    output_.Text(std::span<const Cell>(cells_).subspan(row * TerminalMinCols, TerminalMinCols));
    // Colours stop at the text: a new line would take the background along.
    output_.Normal();
    const bool last = row == TerminalMinRows - 1;
    if (last ? !fillsLine : !wrapsAtOnce) output_.Raw("\r\n");
  }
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
  if (TerminalString("cup").empty()) {
    endwin();
    delscreen(screen);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &startupTermios);
    error = "tessivo: the terminal type \"" + termName + "\" cannot place the cursor (check TERM)";
    return nullptr;
  }
  if (!options.utf8) {
    // The locale's own set, as the terminal shows it.
    const char* codeset = nl_langinfo(CODESET);
    options.charset =
        OpenTerminalCharset(codeset ? codeset : "ANSI_X3.4-1968", TerminalString("acsc"), error);
    if (!options.charset) {
      endwin();
      delscreen(screen);
      ::tcsetattr(STDIN_FILENO, TCSANOW, &startupTermios);
      return nullptr;
    }
  }
  std::unique_ptr<TerminalBackend> backend(new TerminalBackend(options, LoadTerminalStrings()));
  if (!backend->HasColours()) settings.mono = true;
  return backend;
}

}  // namespace platform
