#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "printing/host/printer_target.h"

namespace printing {

namespace {

// A message or a command long enough to fill a screen tells the user no more
// than its start.
constexpr std::size_t MaxMessage = 300;
constexpr std::size_t MaxCommand = 200;
// The log can be as long as the command made it; its last line is near the end.
constexpr off_t TailBytes = 4096;

// Shown on the user's terminal: a control character (an escape in what a
// command printed, a newline in the command) must not act there.
std::string Printable(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '?';
  }
  return out;
}

std::string Shortened(std::string_view text, std::size_t most) {
  return text.size() > most ? std::string(text.substr(0, most)) + "..." : std::string(text);
}

// The last line of the log that holds more than blanks; empty when there is
// none or the log cannot be read.
std::string LastMessage(const std::string& logPath) {
  if (logPath.empty()) return {};
  const int fd = ::open(logPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return {};
  struct stat st {};
  std::string tail;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const off_t from = st.st_size > TailBytes ? st.st_size - TailBytes : 0;
    tail.resize(static_cast<std::size_t>(st.st_size - from));
    const ssize_t n = ::pread(fd, tail.data(), tail.size(), from);
    tail.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  }
  ::close(fd);
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!tail.empty() && blank(tail.back())) tail.pop_back();
  tail.erase(0, tail.rfind('\n') == std::string::npos ? 0 : tail.rfind('\n') + 1);
  std::size_t start = 0;
  while (start < tail.size() && blank(tail[start])) ++start;
  tail.erase(0, start);
  return Shortened(tail, MaxMessage);
}

std::string What(const CommandFailure& f) {
  if (!f.ran) return std::string("could not be started: ") + std::strerror(f.startError);
  if (WIFEXITED(f.waitStatus) && WEXITSTATUS(f.waitStatus) != 0)
    return "failed (exit status " + std::to_string(WEXITSTATUS(f.waitStatus)) + ")";
  if (WIFSIGNALED(f.waitStatus)) {
    const int sig = WTERMSIG(f.waitStatus);
    const char* name = sigabbrev_np(sig);
    return "was ended by signal " + std::to_string(sig) +
           (name ? std::string(" (SIG") + name + ")" : std::string());
  }
  // It exited with 0, but not all of the job reached it.
  return "stopped reading before the end of the job";
}

}  // namespace

std::string CommandFailureReport(std::string_view program, std::string_view command,
                                 const CommandFailure& failure, const std::string& logPath) {
  const std::string message = LastMessage(logPath);
  const std::string lead = std::string(program) + ": ";
  std::string text = lead + "the printer command \"" + Printable(Shortened(command, MaxCommand)) +
                     "\" " + What(failure) + (message.empty() ? "" : ": " + Printable(message)) +
                     "\n";
  if (!message.empty()) text += lead + "its messages are in " + Printable(logPath) + "\n";
  return text;
}

}  // namespace printing
