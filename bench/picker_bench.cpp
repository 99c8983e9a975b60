// The file picker on folders of 1,000, 10,000 and 65,535 files: the time of
// one call (listing, sort, first page, Esc) by name and in DOS order (the
// order the label program's F2 opens in), against the floor measured in the
// same process (one readdir sweep and one status call per entry) and against
// `ls -f -l` and `find -printf` on the same folder, on DOS names and on
// 65,535 8.3 names in small letters and long mixed-case names that need
// aliases; the peak memory of a program that makes that one call, against
// `ls -f -l`; and what reaches the terminal for one highlight move and one
// page change: cells sent by the screen diff (a counting headless backend)
// and bytes written by the real terminal backend into a pseudo-terminal.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_process.h"
#include "picker/picker.h"
#include "platform/headless_backend.h"
#include "platform/state.h"
#include "platform/terminal/terminal_backend.h"
#include "platform/text.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string MakeBase() {
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessivo-picker-bench-XXXXXX";
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return templ;
}

// How the files of a folder are named: DOS names exactly (F0000001.SDR),
// 8.3 in small letters (f0000001.sdr, each needs a table entry for its DOS
// name), or long mixed-case names that all need an alias of one stem
// ("Picture Library 00001.sdr"; PICTUR~1.SDR up to PI~65535.SDR).
enum class Names { Exact, Small, Long };

// Created in name order; the directory returns them in its own order, so
// sorting by name has real work to do.
std::string MakeDirectory(const std::string& base, int entries, Names names = Names::Exact) {
  const char* const prefix[] = {"D", "S", "L"};
  const char* const format[] = {"F%07d.SDR", "f%07d.sdr", "Picture Library %05d.sdr"};
  std::string name = platform::Concat(prefix[static_cast<int>(names)], std::to_string(entries));
  const std::string host = base + "/" + name;
  std::filesystem::create_directory(host);
  char file[40];
  for (int i = 0; i < entries; ++i) {
    std::snprintf(file, sizeof file, format[static_cast<int>(names)], i);
    const int fd = open((host + "/" + file).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + host + "/" + file);
    close(fd);
  }
  return name;
}

// The program's own defaults, the 4 MiB heap among them (65,535 entries
// take 2 MiB of it).
platform::Settings BenchSettings(const std::string& base) {
  platform::Settings s;
  s.drives['C'] = base;
  s.startDir = base;
  s.printer = "/dev/null";
  return s;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <typename F>
double TimeMs(F&& run) {
  const auto t0 = Clock::now();
  run();
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The least any listing of the folder can cost: one readdir sweep and one
// status call per entry, in this process. Each way to make them is tried
// (fstatat or statx with the fields a DOS entry needs; each status call as
// its name is read, or all of them after the sweep, as the listing does);
// the fastest is the floor.
enum class Floor { FstatatAsRead, StatxAsRead, StatxAfterSweep };
constexpr Floor Floors[] = {Floor::FstatatAsRead, Floor::StatxAsRead, Floor::StatxAfterSweep};

int FloorListing(const std::string& host, Floor how) {
  DIR* d = opendir(host.c_str());
  if (d == nullptr) throw std::runtime_error("cannot open " + host);
  int count = 0;
  const auto status = [&](const char* name) {
    if (how == Floor::FstatatAsRead) {
      struct stat st {};
      if (fstatat(dirfd(d), name, &st, 0) == 0) ++count;
    } else {
      struct statx sx {};
      constexpr unsigned Wanted =
          STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_MTIME | STATX_SIZE;
      if (statx(dirfd(d), name, AT_NO_AUTOMOUNT, Wanted, &sx) == 0) ++count;
    }
  };
  std::string names;  // the sweep's names, each ended by a zero byte
  while (const dirent* e = readdir(d)) {
    if (how != Floor::StatxAfterSweep) {
      status(e->d_name);
    } else {
      names += e->d_name;
      names += '\0';
    }
  }
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1)
    status(names.c_str() + at);
  closedir(d);
  return count;
}

// How a child program starts. Forked: from a copy of this process, which is
// still small when memory is measured, so what the child inherits into its
// peak is the same for every program (see the `true` row); a spawned child
// shares this process's memory until it execs and would inherit its peak.
// Spawned: what a shell costs, for the timed rounds, whatever this
// process's size.
enum class Start { Forked, Spawned };

// A program run to its end, its standard output to /dev/null; its peak
// resident memory in KiB.
long RunProgram(const std::vector<std::string>& args, Start how = Start::Spawned) {
  if (how == Start::Forked) {
    const bench::ProcessRun run = bench::RunProcess(args);
    if (run.exit != 0) throw std::runtime_error(args[0] + " failed");
    return run.peakKiB;
  }
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw std::runtime_error("cannot run " + args[0]);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(args[0] + " failed");
  }
  return usage.ru_maxrss;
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

// Starts a child on a pseudo-terminal of 80 x 25 with TERM=xterm-256color,
// in which `run` execs the program; the terminal's other end in `master`.
template <typename Exec>
pid_t StartInPty(int& master, Exec run) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    run();
    _exit(127);
  }
  return pid;
}

// Types `keys`; what the child writes then, until it has been quiet for quietMs.
std::size_t Send(int master, const char* keys, int quietMs) {
  if (write(master, keys, std::strlen(keys)) < 0) throw std::runtime_error("pty write failed");
  return Drain(master, quietMs);
}

// Waits for the child, reading what it writes meanwhile, and kills it after
// 5 s; its status, and its usage in `usage`.
int WaitEnded(pid_t pid, int master, rusage& usage) {
  int status = 0;
  for (int waited = 0; wait4(pid, &status, WNOHANG, &usage) == 0; waited += 50) {
    if (waited > 5000) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      break;
    }
    Drain(master, 50);
  }
  close(master);
  return status;
}

struct Bytes {
  std::size_t start, move, page;
};

Bytes CountBytes(const char* self, const std::string& base, const std::string& mask, bool longBox) {
  int master = -1;
  const pid_t pid = StartInPty(master, [&] {
    execl(self, self, "--pty-child", base.c_str(), mask.c_str(), longBox ? "long" : "short",
          static_cast<char*>(nullptr));
  });
  Bytes b{};
  b.start = Drain(master, 1500);
  b.move = Send(master, "\x1b[B", 500);   // Down
  b.page = Send(master, "\x1b[6~", 500);  // PgDn
  Send(master, "\x1b", 500);              // Esc, taken once the decoder's wait for more bytes ends
  rusage usage{};
  const int status = WaitEnded(pid, master, usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the picker in the pseudo-terminal did not end with Esc");
  }
  return b;
}

#ifdef TESSIVO_PROGRAM
// The label program itself in a pseudo-terminal of 80 x 25, started in the
// folder: a key past its first screen, F2 (its picker on *.sdr, in DOS
// order, to the first page), Esc, F10. Its peak resident memory in KiB.
long ProgramPeakKiB(const std::string& folder) {
  int master = -1;
  const pid_t pid = StartInPty(master, [&] {
    if (chdir(folder.c_str()) != 0) _exit(126);
    execl(TESSIVO_PROGRAM, TESSIVO_PROGRAM, "--printer", "/dev/null", static_cast<char*>(nullptr));
  });
  Drain(master, 1500);     // the first screen, waiting for a key
  Send(master, " ", 800);  // the entry form
  const std::size_t page =
      Send(master, "\x1bOQ", 1500);  // F2: "Reading files", then the first page
  Send(master, "\x1b", 800);         // Esc, taken once the decoder's wait for more bytes ends
  Send(master, "\x1b[21~", 0);       // F10
  rusage usage{};
  const int status = WaitEnded(pid, master, usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || page < 1000) {
    throw std::runtime_error("the label program did not list " + folder + " and end with F10");
  }
  return usage.ru_maxrss;
}
#endif

// In the child: one call of the picker on the folder, as the program makes it.
int MemoryChild(const std::string& base, const std::string& mask, int order) {
  platform::HeadlessSession session(BenchSettings(base));
  picker::InitPicker();
  picker::Settings().StartOrder = static_cast<std::uint8_t>(order);
  PickOnce(session.backend(), mask);
  return 0;
}

}  // namespace

// A failed measurement ends the bench with its exception, which names it.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  if (argc == 5 && std::strcmp(argv[1], "--pty-child") == 0) {
    return PtyChild(argv[2], argv[3], std::strcmp(argv[4], "long") == 0);
  }
  if (argc == 5 && std::strcmp(argv[1], "--memory-child") == 0) {
    return MemoryChild(argv[2], argv[3], std::atoi(argv[4]));
  }
  const std::string base = MakeBase();
  try {
    std::vector<std::pair<int, std::string>> dirs;
    for (int n : {1000, 10000, 65535}) dirs.emplace_back(n, MakeDirectory(base, n));
    const std::string smallNames = MakeDirectory(base, 65535, Names::Small);
    const std::string longNames = MakeDirectory(base, 65535, Names::Long);
    // The label program's F2 asks for this mask, in its current folder.
    const std::string pattern = "*.sdr";

    // Memory first, while this process is still small: a forked child
    // inherits its parent's size into its own peak. The three folders of
    // 65,535 files: DOS names, and two whose names all need a DOS name of
    // their own.
    std::printf("Peak memory of one listing of 65,535 files (peak RSS, median of 3, MiB)\n");
    std::printf("%-24s %10s %10s %10s %10s %10s %8s | %7s %7s %7s\n", "folder", "by name", "DOS",
                "tessivo F2", "ls -f -l", "find", "true", "name/ls", "DOS/ls", "F2/ls");
    const std::pair<const char*, std::string> memoryDirs[] = {
        {"DOS names", dirs.back().second},
        {"8.3 in small letters", smallNames},
        {"long mixed-case names", longNames},
    };
    for (const auto& [what, dir] : memoryDirs) {
      const std::string host = base + "/" + dir;
      const std::string mask = "C:\\" + dir + "\\" + pattern;
      std::vector<double> byName, dosOrder, program, ls, find, none;
      const auto peak = [](const std::vector<std::string>& args) {
        return static_cast<double>(RunProgram(args, Start::Forked)) / 1024.0;
      };
      for (int round = 0; round < 3; ++round) {
        byName.push_back(peak({argv[0], "--memory-child", base, mask, "2"}));
        dosOrder.push_back(peak({argv[0], "--memory-child", base, mask, "1"}));
#ifdef TESSIVO_PROGRAM
        program.push_back(static_cast<double>(ProgramPeakKiB(host)) / 1024.0);
#else
        program.push_back(0);  // the label program is not built
#endif
        ls.push_back(peak({"ls", "-f", "-l", host}));
        find.push_back(peak({"find", host, "-printf", "%f %s %T@ %m\\n"}));
        none.push_back(peak({"true"}));
      }
      const double lsPeak = Median(ls);
      std::printf("%-24s %10.1f %10.1f %10.1f %10.1f %10.1f %8.1f | %7.2f %7.2f %7.2f\n", what,
                  Median(byName), Median(dosOrder), Median(program), lsPeak, Median(find),
                  Median(none), Median(byName) / lsPeak, Median(dosOrder) / lsPeak,
                  Median(program) / lsPeak);
    }

    std::printf(
        "\nOne call of the picker (median ms of interleaved rounds, mask %s): list, sort, first "
        "page, Esc;\nx/fl: median of the rounds' ratios to their own floor\n",
        pattern.c_str());
    std::printf("%-24s %8s %8s %8s %8s %8s %8s | %7s %7s %7s %7s %7s\n", "folder", "floor",
                "by name", "DOS", "DOS 1st", "ls -f -l", "find", "name/fl", "DOS/fl", "1st/fl",
                "name/ls", "DOS/ls");
    struct Timed {
      std::string what, dir;
      int entries;
    };
    std::vector<Timed> timed;
    timed.reserve(dirs.size() + 2);
    for (const auto& [n, dir] : dirs) timed.push_back({std::to_string(n) + " DOS names", dir, n});
    timed.push_back({"65535 8.3 small letters", smallNames, 65535});
    timed.push_back({"65535 long mixed-case", longNames, 65535});
    {
      platform::HeadlessSession session(BenchSettings(base));
      picker::InitPicker();
      for (const Timed& t : timed) {
        const std::string mask = "C:\\" + t.dir + "\\" + pattern;
        const std::string host = base + "/" + t.dir;
        const int rounds = t.entries > 20000 ? 15 : t.entries > 2000 ? 21 : 31;
        // Page cache, name tables and the programs warm.
        PickOnce(session.backend(), mask);
        for (Floor how : Floors) FloorListing(host, how);
        RunProgram({"ls", "-f", "-l", host});
        std::vector<double> floors[std::size(Floors)], byName, dosOrder, firstRead, ls, find;
        // The ratios are taken round by round, against the fastest floor of
        // the same round, and the floors and the calls change places every
        // other round: a load that comes and goes moves both.
        std::vector<double> nameRatio, dosRatio, firstRatio;
        for (int round = 0; round < rounds; ++round) {
          double roundFloor = 0;
          const auto timeFloors = [&] {
            for (std::size_t f = 0; f < std::size(Floors); ++f) {
              floors[f].push_back(TimeMs([&] { FloorListing(host, Floors[f]); }));
              roundFloor = f == 0 ? floors[f].back() : std::min(roundFloor, floors[f].back());
            }
          };
          const auto timeCalls = [&] {
            picker::Settings().StartOrder = 2;
            byName.push_back(TimeMs([&] { PickOnce(session.backend(), mask); }));
            picker::Settings().StartOrder = 1;
            dosOrder.push_back(TimeMs([&] { PickOnce(session.backend(), mask); }));
            // As the first call of a run makes it: no DOS names known yet.
            platform::State().dos.names.clear();
            firstRead.push_back(TimeMs([&] { PickOnce(session.backend(), mask); }));
          };
          if (round % 2 == 0) {
            timeFloors();
            timeCalls();
          } else {
            timeCalls();
            timeFloors();
          }
          nameRatio.push_back(byName.back() / roundFloor);
          dosRatio.push_back(dosOrder.back() / roundFloor);
          firstRatio.push_back(firstRead.back() / roundFloor);
          ls.push_back(TimeMs([&] { RunProgram({"ls", "-f", "-l", host}); }));
          find.push_back(TimeMs([&] { RunProgram({"find", host, "-printf", "%f %s %T@ %m\\n"}); }));
        }
        double fl = Median(floors[0]);
        for (const std::vector<double>& f : floors) fl = std::min(fl, Median(f));
        const double name = Median(byName), dos = Median(dosOrder), first = Median(firstRead),
                     lsMs = Median(ls);
        std::printf("%-24s %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f | %7.2f %7.2f %7.2f %7.2f %7.2f\n",
                    t.what.c_str(), fl, name, dos, first, lsMs, Median(find), Median(nameRatio),
                    Median(dosRatio), Median(firstRatio), name / lsMs, dos / lsMs);
      }
      picker::Settings().StartOrder = 1;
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
