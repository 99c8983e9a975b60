// Runs a program in a pseudo-terminal and shows its output through a
// terminal emulator (libvterm), so that a test can type keys and read the
// cells, colours and cursor a user would see.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace ptyharness {

struct PtyOptions {
  int rows = 25;
  int cols = 80;
  std::string term = "xterm-256color";
  // NAME=VALUE entries added to (or replacing in) the child's environment.
  // LC_ALL is C.UTF-8 unless given here.
  std::vector<std::string> env;
  std::string workDir;  // empty: the test's own
};

// A colour as the emulator holds it: a palette index, or the terminal's
// default (index -1).
struct CellColour {
  int index = -1;
  friend bool operator==(const CellColour&, const CellColour&) = default;
};

struct CellView {
  std::u32string text;  // empty for a blank cell never written
  CellColour fg, bg;
  bool bold = false, blink = false, reverse = false;
};

enum class CursorLook { Block, Underline, Bar };

struct ExitStatus {
  bool signalled = false;
  int code = 0;    // exit code when not signalled
  int signal = 0;  // signal number when signalled
};

std::string ToUtf8(std::u32string_view text);

struct SessionAccess;

class PtySession {
 public:
  explicit PtySession(const PtyOptions& options = {});
  ~PtySession();  // kills a program still running
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Starts argv[0] (a path) with the pseudo-terminal as its controlling
  // terminal and its standard input, output and error.
  void Start(const std::vector<std::string>& argv);

  void Type(std::string_view bytes);
  // Feeds what the program writes into the emulator for ms milliseconds.
  void Pump(int ms);
  // Pumps until ready() holds; false after timeoutMs.
  bool WaitFor(const std::function<bool()>& ready, int timeoutMs = 5000);
  bool WaitForText(std::string_view utf8, int timeoutMs = 5000);
  // Pumps until the program has written nothing for quietMs.
  void Settle(int quietMs = 100, int timeoutMs = 5000);

  // What the emulator shows. Positions are 1-based (x column, y row).
  std::string Row(int y) const;  // UTF-8, every column
  std::string Screen() const;    // every row, one line each
  CellView Cell(int x, int y) const;
  int CursorX() const;
  int CursorY() const;
  bool CursorVisible() const { return cursorVisible_; }
  CursorLook Cursor() const { return cursorLook_; }
  int Bells() const { return bells_; }
  // Every byte the program has written so far.
  const std::string& Output() const { return output_; }

  // Changes the window size, as a terminal emulator does (the kernel sends
  // SIGWINCH to the program).
  void Resize(int rows, int cols);
  void Signal(int sig);
  // Waits for the program to end, pumping its output; nothing on timeout.
  std::optional<ExitStatus> WaitExit(int timeoutMs = 5000);
  bool Running() const { return pid_ > 0; }
  // `stty -g` of the pseudo-terminal, taken while the program is not reading it.
  std::string Stty() const;

 private:
  friend struct SessionAccess;
  void Feed(const char* bytes, std::size_t n);
  bool ReadOnce(int timeoutMs);

  PtyOptions options_;
  int master_ = -1;
  int slave_ = -1;  // kept open so the terminal outlives the program
  pid_t pid_ = -1;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string output_;
  bool cursorVisible_ = true;
  CursorLook cursorLook_ = CursorLook::Block;
  int bells_ = 0;
};

// A program run without a terminal: standard input from /dev/null, output
// and error captured.
struct CapturedRun {
  std::optional<ExitStatus> status;  // nothing: killed after the timeout
  std::string out, err;
};
CapturedRun RunWithoutTerminal(const std::vector<std::string>& argv, int timeoutMs = 5000);

}  // namespace ptyharness
