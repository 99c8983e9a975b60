// Directory listing: FindFirstEntry/FindNextEntry over directories of 10,000
// and 65,535 entries, against ls on the same directories in the same run.
// Names are either 8.3 already or long names that all need an alias of one
// stem (the worst case for alias numbering). GNU ls takes its options in
// order: `ls -l -f` lists names only (the -f cancels -l, no status call per
// entry), `ls -f -l` is the long listing in directory order, which reads
// what a DOS listing reads.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/directories.h"
#include "platform/headless_backend.h"
#include "platform/state.h"
#include "platform/text.h"

#ifdef TESSIVO_HAVE_BENCHMARK
#include <benchmark/benchmark.h>
#endif

namespace {

// One test directory under two names: the DOS find calls go through dosDir, while file creation
// and ls use hostDir. Both lead to the same place because Setup maps drive C to the base
// directory.
struct Listing {
  int entries;
  bool longNames;
  std::string dosDir;  // pattern prefix, e.g. C:\D65535L\ .
  std::string hostDir;
};

std::string MakeBase() {
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessivo-bench-XXXXXX";
  // mkdtemp replaces the X's in the string itself, so templ then holds the real directory name.
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return templ;
}

Listing MakeListing(const std::string& base, int entries, bool longNames) {
  // Gives D10000S or D65535L, for example: seven characters, so the directory itself fits an 8.3
  // name whatever its files are called.
  const std::string name = platform::Concat("D", std::to_string(entries), longNames ? "L" : "S");
  Listing l{entries, longNames, "C:\\" + name + "\\", base + "/" + name};
  std::filesystem::create_directory(l.hostDir);
  char file[64];
  for (int i = 0; i < entries; ++i) {
    // File 42 becomes "picture library 00042.sdr" or "F0000042.SDR". The padded number keeps names
    // unique, and the second form fills exactly eight characters and three.
    if (longNames)
      std::snprintf(file, sizeof file, "picture library %05d.sdr", i);
    else
      std::snprintf(file, sizeof file, "F%07d.SDR", i);
    const int fd = open((l.hostDir + "/" + file).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + l.hostDir + "/" + file);
    if (write(fd, "x", 1) != 1) throw std::runtime_error("cannot write " + l.hostDir);
    close(fd);
  }
  return l;
}

// Every entry, as the picker's file pass reads it.
int ListWithFind(const Listing& l) {
  platform::SearchRec rec;
  int count = 0;
  platform::FindFirstEntry(l.dosDir + "*.*", platform::attr::AnyFile, rec);
  // The end of the directory and a failed search both stop this loop; the count below tells them
  // apart.
  while (platform::DosError() == 0) {
    ++count;
    platform::FindNextEntry(rec);
  }
  // The two extra entries are "." and "..", so 10,000 files must list as 10,002.
  if (count != l.entries + 2) throw std::runtime_error("listing of " + l.dosDir + " is short");
  return count;
}

// A first listing in a new run: every alias is made from scratch.
void ForgetNames() { platform::State().dos.names.clear(); }

// Starts ls and waits for it to end, so a timed call covers the whole life of the process. The
// order of first and second matters, as the later option overrides the earlier.
void RunLs(const Listing& l, const char* first, const char* second) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // argv takes pointers to writable characters, so the directory and both options are copied into
  // local strings that outlive the spawn call.
  std::string dir = l.hostDir;
  std::string a = first, b = second;
  char ls[] = "ls";
  char* argv[] = {ls, a.data(), b.data(), dir.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, "ls", &actions, nullptr, argv, environ) != 0)
    throw std::runtime_error("cannot run ls");
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("ls failed");
}

// Owns the directories and the DOS session for the whole run. The benchmarks keep references into
// listings, so the vector must not change once the constructor is done.
struct Setup {
  std::string base;
  std::vector<Listing> listings;
  std::optional<platform::HeadlessSession> session;

  Setup() : base(MakeBase()) {
    // Makes four directories, each size first with 8.3 names and then with long ones.
    for (int n : {10000, 65535})
      for (bool longNames : {false, true}) listings.push_back(MakeListing(base, n, longNames));
    platform::Settings s;
    s.drives['C'] = base;
    s.startDir = base;
    session.emplace(s);
    for (const Listing& l : listings) {
      ListWithFind(l);  // page cache and name tables warm
      RunLs(l, "-f", "-l");
    }
  }
  ~Setup() {
    // The session ends before the directory behind its drive C is removed.
    session.reset();
    // With an error code, a failed removal is not thrown out of the destructor, which would end
    // the program.
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
  }
};

std::string Label(const Listing& l) {
  return std::to_string(l.entries) + (l.longNames ? " long names" : " 8.3 names");
}

}  // namespace

#ifdef TESSIVO_HAVE_BENCHMARK

// A failed measurement ends the bench with its exception, which names it.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  // Declared first so that the directories and the session outlast RunSpecifiedBenchmarks, which
  // calls the lambdas registered below.
  Setup setup;
  for (const Listing& l : setup.listings) {
    benchmark::RegisterBenchmark(("FindEntries/" + Label(l)).c_str(), [&l](benchmark::State& st) {
      for (auto _ : st) benchmark::DoNotOptimize(ListWithFind(l));
      // Turns the time into a rate per file; "." and ".." are not counted.
      st.SetItemsProcessed(st.iterations() * l.entries);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("FindEntriesFirstRead/" + Label(l)).c_str(),
                                 [&l](benchmark::State& st) {
                                   for (auto _ : st) {
                                     // Emptying the name tables is kept out of the measured time,
                                     // so only the listing that rebuilds them counts.
                                     st.PauseTiming();
                                     ForgetNames();
                                     st.ResumeTiming();
                                     benchmark::DoNotOptimize(ListWithFind(l));
                                   }
                                   st.SetItemsProcessed(st.iterations() * l.entries);
                                 })
        ->Unit(benchmark::kMillisecond);
    for (const auto& options : {std::pair{"-l", "-f"}, std::pair{"-f", "-l"}}) {
      // The lambda copies these pointers because options is gone by the time it runs; the string
      // literals they point to last.
      const char* first = options.first;
      const char* second = options.second;
      const std::string name = std::string("ls ") + first + " " + second + "/" + Label(l);
      // Real time is used here because the work is done in the ls process, whose processor time is
      // not counted in this one's.
      benchmark::RegisterBenchmark(name.c_str(),
                                   [&l, first, second](benchmark::State& st) {
                                     for (auto _ : st) RunLs(l, first, second);
                                     st.SetItemsProcessed(st.iterations() * l.entries);
                                   })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

#else

namespace {

// Times whole calls of run and returns the median, which one slow round barely moves. rounds must
// be at least 1, or there is no element to return.
template <typename F>
double MedianMs(F&& run, int rounds = 7) {
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    run();
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  // With seven rounds the sorted times have indexes 0 to 6, and 7 / 2 = 3 picks the middle one.
  return ms[ms.size() / 2];
}

}  // namespace

// Without the benchmark library, the same four measurements are taken by MedianMs and printed as
// one table row per directory.
int main() {
  Setup setup;
  std::printf("%-22s %12s %12s %12s %12s\n", "directory (ms)", "find", "first read", "ls -l -f",
              "ls -f -l");
  for (const Listing& l : setup.listings) {
    const double find = MedianMs([&] { ListWithFind(l); });
    // Here the clearing of the names is inside the timed call, unlike the library version, which
    // pauses its clock for it.
    const double first = MedianMs([&] {
      ForgetNames();
      ListWithFind(l);
    });
    const double names = MedianMs([&] { RunLs(l, "-l", "-f"); });
    const double longList = MedianMs([&] { RunLs(l, "-f", "-l"); });
    std::printf("%-22s %12.2f %12.2f %12.2f %12.2f\n", Label(l).c_str(), find, first, names,
                longList);
  }
  return 0;
}

#endif
