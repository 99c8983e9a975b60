// tessivo-preview on jobs of 100 and 1,000 labels: the wall time and peak
// memory (the child's maximum resident set) of each command, PDF and PNG,
// on the continuous paper and on the stocks avery-5160 and dymo-30252; a
// PDF of 1,000 labels with their text against the same labels without it;
// and 100,000 labels of which no two are alike against 100,000 identical
// ones, with the PDF's bytes a label (--large N changes the 100,000, 0
// leaves it out).
// Given --old PROGRAM (an older tessivo-preview, such as main's before the
// label stocks), it runs the same command lines with it in the same run, so
// the two can be compared side by side, a round of one and a round of the
// other in turn (the machine's load then weighs on both alike); an older
// program that knows no --stock is asked only what it knows. --png runs the
// PNG rows alone.
//
// The job is a true Tessivo print job: the label program's own band code
// (printing/label_bands) encodes the example library's first picture with
// the example address, as tessivo sends a run of labels to its printer.
//
// With --hostile it ends with the jobs of bench/hostile_jobs.h (overstruck
// text, dense graphics, unknown commands) on the continuous paper, this
// program only: older ones took minutes and gigabytes on them.
//
//   preview_bench [--new PROGRAM] [--old PROGRAM] [--rounds N] [--keep DIR]
//                 [--large N] [--hostile] [--png]
//   preview_bench --write-job LABELS FILE
//   preview_bench --write-different-job LABELS FILE
//   preview_bench --write-bare-job LABELS FILE
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "hostile_jobs.h"
#include "printing/labels/label_bands.h"
#include "printing/labels/label_text.h"
#include "printing/library/picture_library.h"

#ifndef TESSIVO_SOURCE_DIR
#define TESSIVO_SOURCE_DIR "."
#endif
#ifndef TESSIVO_BINARY_DIR
#define TESSIVO_BINARY_DIR "."
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The bytes tessivo sends for `labels` labels: the label line spacing, each
// label's bands and line ends, and the normal spacing again. A run of one
// label is what tessivo prints; `different` numbers each label's street, as
// a merge of an address list would, so that no two labels are alike;
// `bare` leaves the address lines empty, the picture alone.
std::string TessivoJob(int labels, bool different = false, bool bare = false) {
  std::string error;
  const auto library =
      printing::ReadLibrary(fs::path(TESSIVO_SOURCE_DIR) / "examples" / "SAMPLE.SDR", error);
  if (!library || library->pictures.empty() ||
      library->pictures[0].record.size() != printing::PictureRecordSize)
    throw std::runtime_error("the example library cannot be read: " + error);
  printing::PictureBytes record{};
  std::copy(library->pictures[0].record.begin(), library->pictures[0].record.end(), record.begin());
  // The address lines beside their bands, after the label program's indent.
  const auto address = [bare](const std::string& street) {
    if (bare) return printing::LabelTextLines("", "", "");
    return printing::LabelTextLines("Tessivo Developers", street, "Springfield, IL 62701");
  };
  const std::string label = printing::EncodeLabel(record, address("12 Station Road"));
  std::string job(printing::LineSpacingLabel);
  job.reserve(job.size() + label.size() * static_cast<std::size_t>(labels) + 8);
  for (int i = 0; i < labels; ++i) {
    if (different) {
      job += printing::EncodeLabel(record, address(std::to_string(i + 1) + " Station Road"));
    } else {
      job += label;
    }
  }
  job += printing::LineSpacingNormal;
  return job;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

struct Run {
  double seconds = 0;
  long peakKiB = 0;
  int status = -1;
};

// One run of the program, its output and messages thrown away. Started by
// fork and exec, not a spawn that borrows this process's memory until the
// exec: the kernel counts the memory a child had before its exec in its
// peak, so the child must start from this small process.
Run Measure(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  Run run;
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("wait4 failed");
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run.peakKiB = usage.ru_maxrss;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// This process's resident set now, KiB: a floor under every child's peak.
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// The median run by time; the largest peak of all runs.
Run Median(std::vector<Run> runs) {
  std::sort(runs.begin(), runs.end(),
            [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
  Run median = runs[runs.size() / 2];
  for (const Run& r : runs) median.peakKiB = std::max(median.peakKiB, r.peakKiB);
  return median;
}

Run MedianOf(const std::vector<std::string>& argv, int rounds) {
  std::vector<Run> runs;
  runs.reserve(static_cast<std::size_t>(rounds));
  for (int i = 0; i < rounds; ++i) runs.push_back(Measure(argv));
  return Median(std::move(runs));
}

// The median of each command, a run of each in turn round after round.
std::vector<Run> MediansInTurn(const std::vector<std::vector<std::string>>& commands, int rounds) {
  std::vector<std::vector<Run>> runs(commands.size());
  for (int i = 0; i < rounds; ++i) {
    for (std::size_t c = 0; c < commands.size(); ++c) runs[c].push_back(Measure(commands[c]));
  }
  std::vector<Run> medians;
  medians.reserve(runs.size());
  for (std::vector<Run>& r : runs) medians.push_back(Median(std::move(r)));
  return medians;
}

// What a command wrote: the PDF's pages (its /Type /Page objects), or the
// PNG files with the size of the first.
std::string Describe(const fs::path& dir, const std::string& stem, bool pdf) {
  if (pdf) {
    // Read a piece at a time, so that this process stays small.
    const fs::path p = dir / (stem + ".pdf");
    std::ifstream in(p, std::ios::binary);
    int pages = 0;
    std::string window, piece(1 << 16, '\0');
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
      window.append(piece.data(), static_cast<std::size_t>(in.gcount()));
      // A mark cut by the piece's end is kept for the next piece; a counted
      // one is not.
      std::size_t at = 0, done = 0;
      while ((at = window.find("/Type /Page", at)) != std::string::npos &&
             at + 12 <= window.size()) {
        if (window.compare(at, 12, "/Type /Pages") != 0) ++pages;
        at += 11;
        done = at;
      }
      window.erase(0, std::max(done, window.size() > 11 ? window.size() - 11 : 0));
    }
    char text[96];
    std::snprintf(text, sizeof text, "%d page%s, %.1f MB", pages, pages == 1 ? "" : "s",
                  static_cast<double>(fs::file_size(p)) / 1e6);
    return text;
  }
  std::vector<fs::path> images;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(stem, 0) == 0 && e.path().extension() == ".png") images.push_back(e.path());
  }
  if (images.empty()) return "no image";
  std::sort(images.begin(), images.end());
  std::ifstream in(images.front(), std::ios::binary);
  unsigned char header[24] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  const auto be32 = [&](int at) {
    return (unsigned{header[at]} << 24) | (unsigned{header[at + 1]} << 16) |
           (unsigned{header[at + 2]} << 8) | header[at + 3];
  };
  char text[96];
  std::snprintf(text, sizeof text, "%zu image%s, %u x %u px", images.size(),
                images.size() == 1 ? "" : "s", be32(16), be32(20));
  return text;
}

struct Case {
  int labels;
  std::string stock;  // empty: the continuous paper, which every tessivo-preview draws
  bool pdf;
  bool different = false;  // no two labels alike
  bool bare = false;       // no text
};

// 1,000 and 100,000 as the tables write them.
std::string Count(int labels) {
  char text[32];
  if (labels >= 1000) {
    std::snprintf(text, sizeof text, "%s,%03d", Count(labels / 1000).c_str(), labels % 1000);
  } else {
    std::snprintf(text, sizeof text, "%d", labels);
  }
  return text;
}

void Usage() {
  std::fprintf(stderr,
               "usage: preview_bench [--new PROGRAM] [--old PROGRAM] [--rounds N] [--keep DIR]\n"
               "                     [--large N] [--hostile] [--png]\n"
               "       preview_bench --write-job LABELS FILE\n"
               "       preview_bench --write-different-job LABELS FILE\n"
               "       preview_bench --write-bare-job LABELS FILE\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string newProgram = std::string(TESSIVO_BINARY_DIR) + "/tessivo-preview";
  std::optional<std::string> oldProgram;
  std::optional<std::string> keep;
  int rounds = 3;
  int large = 100000;
  bool hostile = false;
  bool pngOnly = false;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string a = argv[i];
      const auto value = [&]() -> std::string {
        if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
        return argv[++i];
      };
      if (a == "--new") {
        newProgram = value();
      } else if (a == "--old") {
        oldProgram = value();
      } else if (a == "--rounds") {
        rounds = std::max(1, std::atoi(value().c_str()));
      } else if (a == "--keep") {
        keep = value();
      } else if (a == "--hostile") {
        hostile = true;
      } else if (a == "--png") {
        pngOnly = true;
      } else if (a == "--large") {
        large = std::max(0, std::atoi(value().c_str()));
      } else if (a == "--write-job" || a == "--write-different-job" || a == "--write-bare-job") {
        const int labels = std::atoi(value().c_str());
        WriteFile(value(),
                  TessivoJob(labels, a == "--write-different-job", a == "--write-bare-job"));
        return 0;
      } else {
        Usage();
        return 2;
      }
    }

    fs::path dir;
    if (keep) {
      dir = *keep;
      fs::create_directories(dir);
    } else {
      const char* tmp = std::getenv("TMPDIR");
      std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessivo-preview-bench-XXXXXX";
      if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
      dir = templ;
    }
    for (int labels : {100, 1000}) {
      WriteFile(dir / ("job" + std::to_string(labels) + ".prn"), TessivoJob(labels));
    }
    WriteFile(dir / "different1000.prn", TessivoJob(1000, true));
    WriteFile(dir / "bare1000.prn", TessivoJob(1000, false, true));

    const std::vector<Case> cases = {
        {100, "", true},
        {100, "", false},
        {1000, "", true},
        {1000, "", false},
        {1000, "avery-5160", true},
        {1000, "avery-5160", false},
        {1000, "dymo-30252", true},
        {1000, "dymo-30252", false},
        {1000, "", true, true},
        {1000, "", false, true},
        {1000, "avery-5160", true, true},
        {1000, "avery-5160", false, true},
        {1000, "avery-5160", true, false, true},
    };
    // An older program is asked to draw on a stock when it lists stocks.
    const bool oldStocks = oldProgram && Measure({*oldProgram, "--list-stocks"}).status == 0;
    std::printf(
        "Rounds: %d (median time, largest peak resident set); this program's own\n"
        "resident set, a floor under every peak: %.1f MiB\n\n",
        rounds, static_cast<double>(ResidentKiB()) / 1024);
    std::printf(
        "| labels | stock | format | program | time | peak RSS | exit | wrote | time, old / new "
        "|\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    // "1,000 different": a thousand labels of which no two are alike.
    for (const Case& c : cases) {
      if (pngOnly && c.pdf) continue;
      const std::string job = (dir / ((c.different ? "different"
                                       : c.bare    ? "bare"
                                                   : "job") +
                                      std::to_string(c.labels) + ".prn"))
                                  .string();
      const std::string ext = c.pdf ? ".pdf" : ".png";
      struct Side {
        const char* name;
        std::string program;
        std::string stem;
      };
      std::vector<Side> sides = {{"new", newProgram, ""}};
      if (oldProgram && (c.stock.empty() || oldStocks)) sides.push_back({"old", *oldProgram, ""});
      std::vector<std::vector<std::string>> commands;
      for (Side& side : sides) {
        side.stem = std::string(side.name) + "-" + std::to_string(c.labels) +
                    (c.different ? "-different" : "") + (c.bare ? "-bare" : "") +
                    (c.stock.empty() ? "" : "-" + c.stock);
        for (const auto& e : fs::directory_iterator(dir)) {
          if (e.path().filename().string().rfind(side.stem, 0) == 0) fs::remove(e.path());
        }
        std::vector<std::string> command = {side.program, job, "-o",
                                            (dir / (side.stem + ext)).string()};
        if (!c.stock.empty()) {
          command.push_back("--stock");
          command.push_back(c.stock);
        }
        commands.push_back(std::move(command));
      }
      const std::vector<Run> runs = MediansInTurn(commands, rounds);
      for (std::size_t k = 0; k < sides.size(); ++k) {
        const Run& r = runs[k];
        std::string ratio;
        if (k > 0) {
          char text[32];
          std::snprintf(text, sizeof text, "%.1f x", r.seconds / runs[0].seconds);
          ratio = text;
        }
        std::printf("| %s%s | %s | %s | %s | %.3f s | %.1f MiB | %d | %s | %s |\n",
                    Count(c.labels).c_str(),
                    c.different ? " different"
                    : c.bare    ? " without text"
                                : "",
                    c.stock.empty() ? "continuous paper" : c.stock.c_str(), c.pdf ? "PDF" : "PNG",
                    sides[k].name, r.seconds, static_cast<double>(r.peakKiB) / 1024, r.status,
                    Describe(dir, sides[k].stem, c.pdf).c_str(), ratio.c_str());
        std::fflush(stdout);
      }
    }
    if (pngOnly) {
      if (!keep) fs::remove_all(dir);
      return 0;
    }
    // Text against none, text as text against text as dots, and distinct
    // against identical: each pair in the same run, side by side.
    const auto pdfOf = [&](const std::string& program, const std::string& job,
                           const std::string& stem) {
      const fs::path out = dir / (stem + ".pdf");
      const Run r = MedianOf(
          {program, (dir / job).string(), "-o", out.string(), "--stock", "avery-5160"}, rounds);
      return std::pair{r, static_cast<double>(fs::file_size(out))};
    };
    const auto compare = [&](const char* what, int labels, const std::string& floorProgram,
                             const std::string& floorJob, const std::string& job) {
      const auto [floor, floorBytes] = pdfOf(floorProgram, floorJob, "floor");
      const auto [run, bytes] = pdfOf(newProgram, job, "compared");
      std::printf(
          "| %s | %s labels | %.3f s, %.1f MiB, %.0f bytes a label | %.3f s, %.1f MiB, %.0f "
          "bytes a label | %.2f x | %.2f x |\n",
          what, Count(labels).c_str(), floor.seconds, static_cast<double>(floor.peakKiB) / 1024,
          floorBytes / labels, run.seconds, static_cast<double>(run.peakKiB) / 1024, bytes / labels,
          run.seconds / floor.seconds, bytes / floorBytes);
      std::fflush(stdout);
    };
    std::printf(
        "\nPDF on avery-5160, each pair in this run:\n\n"
        "| pair | job | floor | compared | time, compared / floor | size, compared / floor |\n"
        "|---|---|---|---|---|---|\n");
    compare("with text / no text at all", 1000, newProgram, "bare1000.prn", "job1000.prn");
    if (oldProgram) {
      // The old program draws the text as dots: the same labels, no text in the file.
      compare("text as text / text as the old program's dots", 1000, *oldProgram, "job1000.prn",
              "job1000.prn");
      compare("text as text / text as the old program's dots, different", 1000, *oldProgram,
              "different1000.prn", "different1000.prn");
    }
    if (large > 0) {
      WriteFile(dir / "same-large.prn", TessivoJob(large));
      WriteFile(dir / "different-large.prn", TessivoJob(large, true));
      compare("distinct / identical", large, newProgram, "same-large.prn", "different-large.prn");
      if (oldProgram) {
        compare("distinct, this / the old program", large, *oldProgram, "different-large.prn",
                "different-large.prn");
      }
    }
    if (hostile) {
      std::printf(
          "\nJobs no label program sends, to PDF on the continuous paper:\n\n"
          "| job | time | peak RSS | exit |\n|---|---|---|---|\n");
      std::vector<std::string> names;
      {
        // Written before any is run and let go: a child's peak counts what
        // this process has resident when it starts the child.
        int n = 0;
        for (const auto& [name, bytes] : bench::HostileJobs()) {
          WriteFile(dir / ("hostile" + std::to_string(n++) + ".prn"), bytes);
          names.push_back(name);
        }
      }
      for (std::size_t n = 0; n < names.size(); ++n) {
        const Run r =
            MedianOf({newProgram, (dir / ("hostile" + std::to_string(n) + ".prn")).string(), "-o",
                      (dir / "hostile.pdf").string()},
                     rounds);
        std::printf("| %s | %.3f s | %.1f MiB | %d |\n", names[n].c_str(), r.seconds,
                    static_cast<double>(r.peakKiB) / 1024, r.status);
        std::fflush(stdout);
      }
    }
    if (!keep) fs::remove_all(dir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "preview_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
