// The file picker on directories of 1,000, 10,000 and 65,535 entries: the
// time of one call (listing, sorting by name, first page, Esc) next to `ls`
// on the same directory, and what reaches the terminal for one highlight
// move and one page change: cells sent by the screen diff (a counting
// headless backend) and bytes written by the real terminal backend into a
// pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "picker/picker.h"
#include "platform/headless_backend.h"
#include "platform/state.h"
#include "platform/terminal/terminal_backend.h"
#include "platform/text.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string MakeBase() {
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessivo-picker-bench-XXXXXX";
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return templ;
}

// Created in name order; the directory returns them in its own order, so
// sorting by name has real work to do.
std::string MakeDirectory(const std::string& base, int entries) {
  const std::string name = platform::Concat("D", std::to_string(entries));
  const std::string host = base + "/" + name;
  std::filesystem::create_directory(host);
  char file[32];
  for (int i = 0; i < entries; ++i) {
    std::snprintf(file, sizeof file, "F%07d.SDR", i);
    const int fd = open((host + "/" + file).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + host + "/" + file);
    close(fd);
  }
  return name;
}

platform::Settings BenchSettings(const std::string& base) {
  platform::Settings s;
  s.drives['C'] = base;
  s.startDir = base;
  s.printer = "/dev/null";
  s.heapBytes = 8u << 20;  // 65,535 entries take about 3 MB
  return s;
}

template <typename F>
double MedianMs(F&& run, int rounds) {
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    const auto t0 = Clock::now();
    run();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

void RunLs(const std::string& dir, const char* first, const char* second) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::string path = dir, a = first, b = second;
  char ls[] = "ls";
  char* argv[] = {ls, a.data(), b.data(), path.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, "ls", &actions, nullptr, argv, environ) != 0) {
    throw std::runtime_error("cannot run ls");
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("ls failed");
}

// One call: the listing, its sort, the first page, Esc.
void PickOnce(platform::HeadlessBackend& backend, const std::string& mask) {
  backend.PushKey(platform::keys::Esc);
  std::int16_t code = -1;
  picker::PickFile(mask, code);
  if (code != picker::result::Escaped) throw std::runtime_error("the picker did not end with Esc");
}

// The headless backend, noting how many cells had been sent whenever the
// program waits for the next scripted key (the frame before it is complete).
class CountingBackend : public platform::HeadlessBackend {
 public:
  std::optional<platform::InputEvent> ReadInput(int timeoutMs) override {
    sentBefore_.try_emplace(PendingInput(), BytesWritten());
    return HeadlessBackend::ReadInput(timeoutMs);
  }
  // Cells sent by the time the program waited with `pending` keys scripted.
  std::size_t SentBy(std::size_t pending) const { return sentBefore_.at(pending); }

 private:
  std::map<std::size_t, std::size_t> sentBefore_;  // keys still scripted -> cells sent
};

struct Cells {
  std::size_t firstFrame, move, page;
};

// Cells of the first frame, of Down and of PgDn, in the box the settings give.
Cells CountCells(const std::string& base, const std::string& mask, bool longBox) {
  auto owned = std::make_unique<CountingBackend>();
  CountingBackend& backend = *owned;
  platform::InitPlatform(BenchSettings(base), std::move(owned), true);
  picker::InitPicker();
  picker::Settings().StartOrder = 2;
  picker::Settings().StartLong = longBox ? 1 : 0;
  backend.PushKeys({platform::keys::Down, platform::keys::PgDn, platform::keys::Esc});
  std::int16_t code = -1;
  picker::PickFile(mask, code);
  const Cells cells{backend.SentBy(3), backend.SentBy(2) - backend.SentBy(3),
                    backend.SentBy(1) - backend.SentBy(2)};
  platform::ShutdownPlatform();
  return cells;
}

// --- the real terminal backend in a pseudo-terminal

// In the child: the program's own terminal set-up, the picker, Esc.
int PtyChild(const std::string& base, const std::string& mask, bool longBox) {
  platform::Settings settings = BenchSettings(base);
  std::string error;
  std::unique_ptr<platform::Backend> backend = platform::OpenTerminalBackend(settings, error);
  if (!backend) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  platform::InitPlatform(settings, std::move(backend), false);
  picker::InitPicker();
  picker::Settings().StartOrder = 2;
  picker::Settings().StartLong = longBox ? 1 : 0;
  std::int16_t code = -1;
  picker::PickFile(mask, code);
  platform::ShutdownPlatform();
  return code == picker::result::Escaped ? 0 : 3;
}

// Everything the child writes until it has been quiet for quietMs.
std::size_t Drain(int fd, int quietMs) {
  std::size_t total = 0;
  char buf[65536];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, quietMs) <= 0) return total;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return total;
    total += static_cast<std::size_t>(n);
  }
}

struct Bytes {
  std::size_t start, move, page;
};

Bytes CountBytes(const char* self, const std::string& base, const std::string& mask,
                 bool longBox) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    execl(self, self, "--pty-child", base.c_str(), mask.c_str(), longBox ? "long" : "short",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  Bytes b{};
  b.start = Drain(master, 1500);
  const auto send = [&](const char* keys) {
    if (write(master, keys, std::strlen(keys)) < 0) throw std::runtime_error("pty write failed");
    return Drain(master, 500);
  };
  b.move = send("\x1b[B");   // Down
  b.page = send("\x1b[6~");  // PgDn
  send("\x1b");              // Esc, taken once the decoder's wait for more bytes ends
  int status = 0;
  for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited += 50) {
    if (waited > 5000) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    Drain(master, 50);
  }
  close(master);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the picker in the pseudo-terminal did not end with Esc");
  }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--pty-child") == 0) {
    return PtyChild(argv[2], argv[3], std::strcmp(argv[4], "long") == 0);
  }
  const std::string base = MakeBase();
  try {
    std::vector<std::pair<int, std::string>> dirs;
    for (int n : {1000, 10000, 65535}) dirs.emplace_back(n, MakeDirectory(base, n));

    std::printf("One call of the picker (median ms): list, sort, first page, Esc\n");
    std::printf("%-8s %12s %12s %12s %12s\n", "entries", "by name", "DOS order", "ls -l -f",
                "ls -f -l");
    {
      platform::HeadlessSession session(BenchSettings(base));
      picker::InitPicker();
      for (const auto& [n, dir] : dirs) {
        const std::string mask = "C:\\" + dir + "\\*.*";
        const std::string host = base + "/" + dir;
        const int rounds = n > 20000 ? 5 : 11;
        PickOnce(session.backend(), mask);  // page cache and name tables warm
        picker::Settings().StartOrder = 2;
        const double byName = MedianMs([&] { PickOnce(session.backend(), mask); }, rounds);
        picker::Settings().StartOrder = 1;
        const double dosOrder = MedianMs([&] { PickOnce(session.backend(), mask); }, rounds);
        const double lsNames = MedianMs([&] { RunLs(host, "-l", "-f"); }, rounds);
        const double lsLong = MedianMs([&] { RunLs(host, "-f", "-l"); }, rounds);
        std::printf("%-8d %12.2f %12.2f %12.2f %12.2f\n", n, byName, dosOrder, lsNames, lsLong);
      }
    }

    std::printf("\nSent to the terminal, 1,000 entries by name\n");
    std::printf("%-10s %18s %18s %18s\n", "box", "first frame", "Down", "PgDn");
    const std::string mask = "C:\\" + dirs[0].second + "\\*.*";
    for (bool longBox : {true, false}) {
      const Cells c = CountCells(base, mask, longBox);
      const Bytes b = CountBytes(argv[0], base, mask, longBox);
      std::printf("%-10s %6zu cells %5zu B %6zu cells %5zu B %6zu cells %5zu B\n",
                  longBox ? "long" : "short", c.firstFrame, b.start, c.move, b.move, c.page,
                  b.page);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "picker_bench: %s\n", e.what());
    std::filesystem::remove_all(base);
    return 1;
  }
  std::filesystem::remove_all(base);
  return 0;
}
