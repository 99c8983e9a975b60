// tessivo-merge on lists of 1,000, 10,000 and 100,000 addresses to a printer
// file, beside `cat` copying a file of the same size in the same run: the
// floor for writing that many bytes. Each program runs as its own process,
// so the time is the whole run and the peak memory its maximum resident set.
// Given --old PROGRAM, an older tessivo-merge runs the same lists too; and
// the libraries the merge maps while it prints are listed, from its memory
// map read by a spooler command it starts.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_process.h"

namespace {

namespace fs = std::filesystem;

using bench::ProcessRun;

// The program with its standard output sent to `out`; a failure ends the
// bench.
ProcessRun Spawn(const std::vector<std::string>& args, const std::string& out = "/dev/null") {
  const ProcessRun run = bench::RunProcess(args, out);
  if (run.exit != 0) {
    std::fprintf(stderr, "%s failed\n", args[0].c_str());
    std::exit(1);
  }
  return run;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The shared libraries in a /proc/PID/maps, each once.
std::string Libraries(const std::string& maps) {
  std::set<std::string> names;
  std::size_t from = 0;
  while (from < maps.size()) {
    const std::size_t end = std::min(maps.find('\n', from), maps.size());
    const std::string line = maps.substr(from, end - from);
    const std::size_t slash = line.rfind('/');
    if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
      names.insert(line.substr(slash + 1, line.find(".so", slash) - slash - 1));
    from = end + 1;
  }
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : " ") + n;
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  std::string old;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--old") old = argv[i + 1];
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/tessivo-merge-bench-XXXXXX";
  if (!mkdtemp(templ.data())) return 1;
  const fs::path dir = templ;

  std::printf("%9s %12s %10s %10s %10s %10s %7s", "addresses", "job bytes", "merge", "merge RSS",
              "cat", "cat RSS", "ratio");
  if (!old.empty()) std::printf(" %10s %10s %9s", "old", "old RSS", "old/new");
  std::printf("\n");
  for (const int count : {1000, 10000, 100000}) {
    const std::string list = dir / "list.csv";
    {
      std::ofstream csv(list, std::ios::binary);
      csv << "name,street,city\n";
      for (int i = 0; i < count; ++i)
        csv << "Member " << i << "," << (i % 900 + 1) << " Elm Street,Salem MA 0197" << i % 10
            << "\n";
    }
    const std::string job = dir / "LABELS.PRN";
    const ProcessRun merge = bench::Median(9, [&] {
      fs::remove(job);  // a printer file is appended to
      return Spawn({MERGE_PROGRAM, "--library", SAMPLE_LIBRARY, "--picture", "1", "--quiet",
                    "--printer", job, list});
    });
    const ProcessRun cat = bench::Median(9, [&] { return Spawn({"cat", job}, dir / "copy.prn"); });
    std::printf("%9d %12ju %8.1f ms %7ld KiB %7.1f ms %7ld KiB %6.1fx", count,
                static_cast<std::uintmax_t>(fs::file_size(job)), merge.seconds * 1e3, merge.peakKiB,
                cat.seconds * 1e3, cat.peakKiB, merge.seconds / cat.seconds);
    if (!old.empty()) {
      const ProcessRun before = bench::Median(9, [&] {
        fs::remove(job);
        return Spawn({old, "--library", SAMPLE_LIBRARY, "--picture", "1", "--quiet", "--printer",
                      job, list});
      });
      std::printf(" %7.1f ms %7ld KiB %8.1fx", before.seconds * 1e3, before.peakKiB,
                  before.seconds / merge.seconds);
    }
    std::printf("\n");
  }
  // What a printer job loads: the spooler command reads its parent's map.
  const std::string maps = dir / "maps";
  Spawn({MERGE_PROGRAM, "--library", SAMPLE_LIBRARY, "--picture", "1", "--quiet", "--printer",
         "|cat > /dev/null; cat /proc/$PPID/maps > '" + maps + "'", dir / "list.csv"});
  std::printf("libraries mapped while printing: %s\n", Libraries(ReadFile(maps)).c_str());
  fs::remove_all(dir);
  return 0;
}
