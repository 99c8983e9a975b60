/*
 * Runs a program on the slave side of a pseudo-terminal and feeds what it writes to a libvterm
 * emulator, so a test can ask what the screen shows. Output moves only while something reads:
 * Pump, WaitFor, Settle and WaitExit call ReadOnce, which hands the bytes to Feed. Cell, Row,
 * Screen and the cursor methods just look at the emulator's present state, so a wait belongs
 * between Type and a look. RunWithoutTerminal stands apart and captures a program's output through
 * pipes.
 */
#include "pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace ptyharness {
namespace {

// The steady clock keeps deadlines right when the system time is changed.
std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A write may take only part of the bytes, so the rest is sent in further rounds; an interrupted
// write is tried again.
void WriteAll(int fd, std::string_view s) {
  while (!s.empty()) {
    const ssize_t w = ::write(fd, s.data(), s.size());
    if (w < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("pty write: ") + std::strerror(errno));
    }
    s.remove_prefix(static_cast<std::size_t>(w));
  }
}

ExitStatus StatusOf(int status) {
  ExitStatus s;
  if (WIFSIGNALED(status)) {
    s.signalled = true;
    s.signal = WTERMSIG(status);
  } else {
    s.code = WEXITSTATUS(status);
  }
  return s;
}

// The child's environment: ours, with the terminal's name and a fixed
// UTF-8 locale, then the caller's entries, later ones replacing earlier.
std::vector<std::string> ChildEnvironment(const PtyOptions& options) {
  std::vector<std::string> env;
  auto put = [&env](const std::string& entry) {
    // The name keeps its '=', so replacing TERM= leaves TERMINFO= alone. Entries must have the
    // form NAME=value.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
    env.push_back(entry);
  };
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  put("TERM=" + options.term);
  put("LC_ALL=C.UTF-8");
  for (const std::string& e : options.env) put(e);
  return env;
}

// The pointers lead into the given strings, which must outlive the result and stay unchanged. The
// closing null is the end mark the exec calls need.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

int OnTermProp(VTermProp prop, VTermValue* val, void* user);
int OnBell(void* user);
void OnOutput(const char* bytes, size_t len, void* user);

// The entries stand in the order of libvterm's struct; events with a null entry are not reported.
const VTermScreenCallbacks ScreenCallbacks = {
    nullptr, nullptr, nullptr, OnTermProp, OnBell, nullptr, nullptr, nullptr,
};

}  // namespace

// Callbacks reach the session's private state through these.
struct SessionAccess {
  static void Prop(PtySession& s, VTermProp prop, const VTermValue& val) {
    if (prop == VTERM_PROP_CURSORVISIBLE) s.cursorVisible_ = val.boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) {
      // Any shape other than underline or block counts as a bar.
      s.cursorLook_ = val.number == VTERM_PROP_CURSORSHAPE_UNDERLINE ? CursorLook::Underline
                      : val.number == VTERM_PROP_CURSORSHAPE_BLOCK   ? CursorLook::Block
                                                                     : CursorLook::Bar;
    }
  }
  static void Bell(PtySession& s) { ++s.bells_; }
  static int Master(PtySession& s) { return s.master_; }
};

namespace {
int OnTermProp(VTermProp prop, VTermValue* val, void* user) {
  SessionAccess::Prop(*static_cast<PtySession*>(user), prop, *val);
  return 1;
}
int OnBell(void* user) {
  SessionAccess::Bell(*static_cast<PtySession*>(user));
  return 1;
}
// Answers the emulator gives to queries go back to the program.
void OnOutput(const char* bytes, size_t len, void* user) {
  // This runs inside vterm_input_write, so a query is answered while the bytes that asked it are
  // being fed.
  WriteAll(SessionAccess::Master(*static_cast<PtySession*>(user)), std::string_view(bytes, len));
}
}  // namespace

std::string ToUtf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) {
    const auto cp = static_cast<std::uint32_t>(c);
    // The ranges pick one to four bytes, the lead byte telling how many follow. U+2500 takes the
    // third branch and becomes E2 94 80.
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

PtySession::PtySession(const PtyOptions& options) : options_(options) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.cols);
  // The session keeps the slave open too: the master then sees no hangup when the program ends,
  // and Stty can still ask about the terminal. Close-on-exec keeps both descriptors out of the
  // program, which gets only the dup2 copies.
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);

  vt_ = vterm_new(options.rows, options.cols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, OnOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  // Without this libvterm ignores a program's switch to the alternate screen.
  vterm_screen_enable_altscreen(screen_, 1);
  // Set before the reset, so the cursor properties that the reset reports reach the session's
  // fields.
  vterm_screen_set_callbacks(screen_, &ScreenCallbacks, this);
  vterm_screen_reset(screen_, 1);
}

PtySession::~PtySession() {
  // A positive pid_ means a program not yet reaped; it is killed and waited for, so no zombie
  // stays behind.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (vt_ != nullptr) vterm_free(vt_);
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

void PtySession::Start(const std::vector<std::string>& argv) {
  // WaitExit clears pid_ once the program has ended, so a further program can then be started on
  // the same terminal.
  if (pid_ > 0) throw std::logic_error("PtySession::Start: a program is already running");
  // Arguments and environment are built before the fork, leaving the child little but system calls
  // to make before exec.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = ChildEnvironment(options_);
  std::vector<char*> cargs = CStrings(args);
  std::vector<char*> cenv = CStrings(env);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  // setsid drops the old controlling terminal, and only a session leader without one can then take
  // the slave with TIOCSCTTY. Ctrl-C and window size signals depend on that.
  if (pid_ == 0) {
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    const rlimit noCore{0, 0};  // crash tests leave no core files behind
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::dup2(slave_, STDIN_FILENO);
    ::dup2(slave_, STDOUT_FILENO);
    ::dup2(slave_, STDERR_FILENO);
    // A failed chdir shows as exit code 126, a failed exec as 127. execve searches no PATH, and a
    // relative program path is resolved from workDir because the chdir comes first.
    if (!options_.workDir.empty() && ::chdir(options_.workDir.c_str()) != 0) ::_exit(126);
    ::execve(cargs[0], cargs.data(), cenv.data());
    ::_exit(127);
  }
}

void PtySession::Type(std::string_view bytes) { WriteAll(master_, bytes); }

// The raw bytes are kept as well, since the emulator retains only their effect.
void PtySession::Feed(const char* bytes, std::size_t n) {
  output_.append(bytes, n);
  vterm_input_write(vt_, bytes, n);
}

// True means that bytes were fed; a timeout, an error and end of file all give false.
bool PtySession::ReadOnce(int timeoutMs) {
  pollfd p{master_, POLLIN, 0};
  const int ready = ::poll(&p, 1, timeoutMs);
  if (ready <= 0 || !(p.revents & POLLIN)) return false;
  char buf[4096];
  const ssize_t n = ::read(master_, buf, sizeof buf);
  if (n <= 0) return false;
  Feed(buf, static_cast<std::size_t>(n));
  return true;
}

// Lasts the whole time given, even if output arrives early or not at all.
void PtySession::Pump(int ms) {
  const std::int64_t end = NowMs() + ms;
  for (std::int64_t now = NowMs(); now < end; now = NowMs()) ReadOnce(static_cast<int>(end - now));
}

bool PtySession::WaitFor(const std::function<bool()>& ready, int timeoutMs) {
  const std::int64_t end = NowMs() + timeoutMs;
  for (;;) {
    // All waiting output is taken in before the condition is asked, so it sees the latest screen,
    // and it is asked once even with a timeout of 0.
    while (ReadOnce(0)) {
    }
    if (ready()) return true;
    const std::int64_t now = NowMs();
    if (now >= end) return false;
    // The 20 ms limit has the condition asked again even without output, for one that depends on
    // something else, such as a file.
    ReadOnce(static_cast<int>(std::min<std::int64_t>(end - now, 20)));
  }
}

void PtySession::Settle(int quietMs, int timeoutMs) {
  const std::int64_t end = NowMs() + timeoutMs;
  // Ends at the first gap of quietMs without output, or at the deadline if the program keeps
  // writing.
  while (NowMs() < end && ReadOnce(quietMs)) {
  }
}

// Screen puts a newline after each row, so text that wraps onto the next row is not found.
bool PtySession::WaitForText(std::string_view utf8, int timeoutMs) {
  return WaitFor([&] { return Screen().find(utf8) != std::string::npos; }, timeoutMs);
}

CellView PtySession::Cell(int x, int y) const {
  VTermScreenCell cell{};
  // Callers count columns and rows from 1, libvterm from 0 and with the row first: Cell(5, 2)
  // reads row 1, column 4.
  vterm_screen_get_cell(screen_, VTermPos{y - 1, x - 1}, &cell);
  CellView v;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
    v.text += static_cast<char32_t>(cell.chars[i]);
  auto colourOf = [](const VTermColor& c, bool isDefault) {
    CellColour out;
    // Default and direct RGB colours leave index at its initial value; only a palette colour sets
    // it.
    if (!isDefault && VTERM_COLOR_IS_INDEXED(&c)) out.index = c.indexed.idx;
    return out;
  };
  v.fg = colourOf(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
  v.bg = colourOf(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
  v.bold = cell.attrs.bold != 0;
  v.blink = cell.attrs.blink != 0;
  v.reverse = cell.attrs.reverse != 0;
  return v;
}

std::string PtySession::Row(int y) const {
  int rows = 0, cols = 0;
  vterm_get_size(vt_, &rows, &cols);
  std::u32string text;
  for (int x = 1; x <= cols; ++x) {
    const CellView c = Cell(x, y);
    // An unwritten cell becomes a blank, so later text keeps its column and trailing blanks
    // remain.
    text += c.text.empty() ? std::u32string(U" ") : c.text;
  }
  return ToUtf8(text);
}

std::string PtySession::Screen() const {
  int rows = 0, cols = 0;
  vterm_get_size(vt_, &rows, &cols);
  std::string out;
  for (int y = 1; y <= rows; ++y) out += Row(y) + "\n";
  return out;
}

int PtySession::CursorX() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

int PtySession::CursorY() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

void PtySession::Resize(int rows, int cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  // The emulator changes size first, so what the program redraws on SIGWINCH, which the ioctl sets
  // off, meets a screen of the new size.
  vterm_set_size(vt_, rows, cols);
  ::ioctl(master_, TIOCSWINSZ, &size);
}

void PtySession::Signal(int sig) {
  if (pid_ > 0) ::kill(pid_, sig);
}

std::optional<ExitStatus> PtySession::WaitExit(int timeoutMs) {
  // An exit can be collected only once; after nullopt the program is still running and may be
  // waited for again.
  if (pid_ <= 0) throw std::logic_error("PtySession::WaitExit: no program running");
  const std::int64_t end = NowMs() + timeoutMs;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // Cleared so that neither Signal nor the destructor can hit another process that was given
      // the same number.
      pid_ = -1;
      // Output written just before the exit may still be in the terminal, so it is read until 20
      // ms pass without any.
      while (ReadOnce(20)) {
      }
      return StatusOf(status);
    }
    if (NowMs() >= end) return std::nullopt;
    // Reading goes on during the wait, since a program blocked on a full terminal buffer would
    // never exit.
    ReadOnce(10);
  }
}

// stty reports on the terminal at its standard input, so the slave is put there. The -g form is
// one line holding the settings, handy for comparing before and after.
std::string PtySession::Stty() const {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(slave_, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::execlp("stty", "stty", "-g", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buf[512];
  // End of file comes only when every write end is closed, which is why the parent closes its own
  // first.
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  ::waitpid(pid, nullptr, 0);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

CapturedRun RunWithoutTerminal(const std::vector<std::string>& argv, int timeoutMs) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> args = argv;
  std::vector<char*> cargs = CStrings(args);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();  // no controlling terminal either
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, STDIN_FILENO);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::execv(cargs[0], cargs.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  CapturedRun run;
  const std::int64_t end = NowMs() + timeoutMs;
  // Both pipes are polled together, so a program that fills one is not stuck while the other is
  // being read.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open = 2;
  while (open > 0 && NowMs() < end) {
    if (::poll(fds, 2, static_cast<int>(std::max<std::int64_t>(0, end - NowMs()))) <= 0) break;
    for (int i = 0; i < 2; ++i) {
      // A closed pipe with nothing left may report POLLHUP without POLLIN; the read then returns 0
      // and leads to the close below.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[1024];
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so the other pipe can be read on alone.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (pollfd& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  int status = 0;
  // A program may close its outputs before it ends, so its exit is awaited separately, up to the
  // same deadline.
  for (;;) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      run.status = StatusOf(status);
      break;
    }
    // On timeout the program is killed and reaped, and run.status keeps its initial value; the
    // output read so far is still returned.
    if (NowMs() >= end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      break;
    }
    ::usleep(10'000);
  }
  return run;
}

}  // namespace ptyharness
