// What the CUPS filter costs on a large job: tessivotopdf started as CUPS
// starts it, on a job of 1,000 labels as Tessivo prints them (picture 8 of
// the sample library, a three-line address), to PDF on avery-5160 (a Letter
// sheet of 30) and on dymo-30252 (a roll, one label a page); then the same
// for labels no two alike, the worst case. For each: the wall time and the
// filter's peak memory (its maximum resident set, from wait4), against two
// measures taken in the same run:
//  - the floor: the filter on a job of one label on the same stock (start,
//    libraries, one label drawn, a PDF written);
//  - a peer: CUPS' pdftopdf, the filter that follows this one in a print
//    queue, on the PDF this one wrote.
//
// Then the jobs of bench/hostile_jobs.h (overstruck text, dense graphics,
// unknown commands) on avery-5160, against the same floor.
//
//   cups_filter_bench [LABELS]      (default 1000; 100000 for a long list)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_process.h"
#include "hostile_jobs.h"
#include "printing/labels/label_bands.h"
#include "printing/labels/label_text.h"
#include "printing/library/picture_record.h"

namespace {

namespace fs = std::filesystem;

// Runs of each measure; the labels no two alike take many seconds a run.
constexpr int RunCount = 5, SlowRuns = 3;

// Tessivo's jobs repeat one label; `numbered` gives every label a name line
// of its own.
std::string TessivoJob(int labels, bool numbered) {
  std::ifstream shp(TESSIVO_SOURCE_DIR "/examples/SAMPLE.SHP", std::ios::binary);
  printing::PictureBytes record{};
  shp.seekg(7 * static_cast<std::streamoff>(printing::PictureRecordSize));
  shp.read(reinterpret_cast<char*>(record.data()), record.size());
  if (!shp) {
    std::fprintf(stderr, "cannot read examples/SAMPLE.SHP\n");
    std::exit(2);
  }
  // As Tessivo sends it: the address beside its three bands, after the
  // label program's indent.
  const auto address = [](const std::string& name) {
    return printing::LabelTextLines(name, "1 Elm Street", "Salem, OR 97301");
  };
  std::string job(printing::LineSpacingLabel);
  const std::string label = printing::EncodeLabel(record, address("Ann Smith"));
  for (int i = 0; i < labels; ++i) {
    if (!numbered) {
      job += label;
      continue;
    }
    job += printing::EncodeLabel(record, address("Ann Smith " + std::to_string(i + 1)));
  }
  job += printing::LineSpacingNormal;
  return job;
}

using Run = bench::ProcessRun;

// The filter as cupsd starts it, without a PPD in its environment: the
// options say the stock. Its messages are thrown away.
std::vector<char*> EnvironmentWithoutPpd() {
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string(*e).rfind("PPD=", 0) != 0) env.push_back(*e);
  env.push_back(nullptr);
  return env;
}

// The median time and the largest peak memory of `runs` runs; its exit is
// not 0 if any failed.
Run Measure(int runs, const std::vector<std::string>& args, const std::string& out) {
  const std::vector<char*> env = EnvironmentWithoutPpd();
  return bench::Median(runs, [&] { return bench::RunProcess(args, out, "/dev/null", env.data()); });
}

std::vector<std::string> FilterArgs(const std::string& stock, const std::string& job) {
  return {FILTER_PROGRAM, "1", "bench", "labels", "1", "tessivo-stock=" + stock, job};
}

// The /Count of the PDF's page tree (cairo writes it uncompressed, and no
// other /Count). Read a piece at a time: the bench's own memory must stay
// small, as a spawned child's peak memory counts what the parent had
// resident when it was started.
int Pages(const std::string& pdf) {
  std::ifstream in(pdf, std::ios::binary);
  const std::string key = "/Count ";
  std::string window;
  std::vector<char> piece(1 << 16);
  while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
    window.append(piece.data(), static_cast<std::size_t>(in.gcount()));
    const std::size_t at = window.find(key);
    if (at != std::string::npos && window.size() > at + key.size() + 16)
      return std::atoi(window.c_str() + at + key.size());
    // Keep enough of the end for a key cut in two.
    if (window.size() > 64 && at == std::string::npos) window.erase(0, window.size() - 64);
  }
  const std::size_t at = window.find(key);
  return at == std::string::npos ? -1 : std::atoi(window.c_str() + at + key.size());
}

std::string Milliseconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f ms", seconds * 1000);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const int labels = argc > 1 ? std::atoi(argv[1]) : 1000;
  if (labels < 1) {
    std::fprintf(stderr, "usage: cups_filter_bench [LABELS]\n");
    return 2;
  }
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/tessivo-filter-bench-XXXXXX";
  std::vector<char> buffer(templ.begin(), templ.end());
  buffer.push_back('\0');
  const char* made = ::mkdtemp(buffer.data());
  if (made == nullptr) {
    std::perror("mkdtemp");
    return 2;
  }
  const fs::path dir = made;
  const std::string one = dir / "one.prn", job = dir / "job.prn", pdf = dir / "labels.pdf",
                    scratch = dir / "scratch.pdf", peerOut = dir / "pdftopdf.pdf";
  std::ofstream(one, std::ios::binary) << TessivoJob(1, false);
  const bool havePeer = ::access(PDFTOPDF_PROGRAM, X_OK) == 0;

  std::printf(
      "tessivotopdf on %d labels: median time of %d runs (%d for labels no two alike),\n"
      "largest peak memory; floor: the filter on one label; peer: %s on its PDF\n\n",
      labels, RunCount, SlowRuns, havePeer ? PDFTOPDF_PROGRAM : "(no pdftopdf)");
  std::printf("%-11s %-9s %9s %9s %6s %9s | %7s %9s %6s | %8s %9s %6s\n", "stock", "labels", "time",
              "memory", "pages", "PDF", "floor", "memory", "x", "pdftopdf", "memory", "x");
  bool failed = false;
  for (const bool numbered : {false, true}) {
    std::ofstream(job, std::ios::binary | std::ios::trunc) << TessivoJob(labels, numbered);
    const int runs = numbered ? SlowRuns : RunCount;
    for (const std::string stock : {"avery-5160", "dymo-30252"}) {
      const Run floor = Measure(RunCount, FilterArgs(stock, one), scratch);
      const Run filter = Measure(runs, FilterArgs(stock, job), pdf);
      Run peer;
      if (havePeer)
        peer = Measure(runs, {PDFTOPDF_PROGRAM, "1", "bench", "labels", "1", "", pdf}, peerOut);
      failed = failed || floor.exit != 0 || filter.exit != 0 || (havePeer && peer.exit != 0);
      std::printf(
          "%-11s %-9s %9s %5.1f MiB %6d %5.0f KiB | %7s %5.1f MiB %6.1f | %8s %5.1f MiB %6.2f\n",
          stock.c_str(), numbered ? "different" : "repeated", Milliseconds(filter.seconds).c_str(),
          static_cast<double>(filter.peakKiB) / 1024, Pages(pdf),
          static_cast<double>(fs::file_size(pdf)) / 1024, Milliseconds(floor.seconds).c_str(),
          static_cast<double>(floor.peakKiB) / 1024, filter.seconds / floor.seconds,
          havePeer ? Milliseconds(peer.seconds).c_str() : "-",
          static_cast<double>(peer.peakKiB) / 1024, havePeer ? filter.seconds / peer.seconds : 0.0);
    }
  }
  std::printf("\n%-38s %9s %9s %6s | %7s %9s %6s\n", "job on avery-5160", "time", "memory", "pages",
              "floor", "memory", "x");
  {
    // Written before any is run, and let go: a spawned child's peak counts
    // what this process had resident when it started the child.
    std::vector<std::string> names;
    {
      int n = 0;
      for (const auto& [name, bytes] : bench::HostileJobs()) {
        std::ofstream(dir / ("hostile" + std::to_string(n++) + ".prn"), std::ios::binary) << bytes;
        names.push_back(name);
      }
    }
    const Run floor = Measure(RunCount, FilterArgs("avery-5160", one), scratch);
    for (std::size_t n = 0; n < names.size(); ++n) {
      const std::string& name = names[n];
      const std::string hostile = dir / ("hostile" + std::to_string(n) + ".prn");
      const Run filter = Measure(SlowRuns, FilterArgs("avery-5160", hostile), pdf);
      failed = failed || floor.exit != 0 || filter.exit != 0;
      std::printf("%-38s %9s %5.1f MiB %6d | %7s %5.1f MiB %6.1f\n", name.c_str(),
                  Milliseconds(filter.seconds).c_str(), static_cast<double>(filter.peakKiB) / 1024,
                  Pages(pdf), Milliseconds(floor.seconds).c_str(),
                  static_cast<double>(floor.peakKiB) / 1024, filter.seconds / floor.seconds);
    }
  }
  fs::remove_all(dir);
  if (failed) {
    std::fprintf(stderr, "a run of the filter or of pdftopdf failed\n");
    return 1;
  }
  return 0;
}
