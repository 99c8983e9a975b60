// tessivotopdf run as CUPS runs a filter: the built program with job-id,
// user, title, copies, options and an optional file, the job on standard
// input when no file is named, the queue's PPD in the environment; the PDF
// on standard output, every message on standard error a CUPS message line,
// exit 0 or 1.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "printing/labels/label_bands.h"
#include "printing/labels/label_text.h"
#include "printing/library/picture_record.h"
#include "printing/stream/printer_stream.h"
#include "pty_harness.h"
#include "support/temp_dir.h"

namespace {

// A job as Tessivo prints it: picture 8 of the sample library, `labels`
// labels, the address beside its three bands after the label indent.
std::string TessivoJob(int labels, const std::string& name = "Ann Smith") {
  std::ifstream shp(std::string(EXAMPLES_DIR) + "/SAMPLE.SHP", std::ios::binary);
  printing::PictureBytes record{};
  shp.seekg(7 * static_cast<std::streamoff>(printing::PictureRecordSize));
  shp.read(reinterpret_cast<char*>(record.data()), record.size());
  EXPECT_TRUE(shp) << "SAMPLE.SHP";
  std::string job(printing::LineSpacingLabel);
  const std::string label = printing::EncodeLabel(
      record, printing::LabelTextLines(name, "1 Elm Street", "Salem, OR 97301"));
  for (int i = 0; i < labels; ++i) job += label;
  job += printing::LineSpacingNormal;
  return job;
}

class FilterConventions : public ::testing::Test {
 protected:
  FilterConventions() {
    dir_.WriteFile("job.prn", TessivoJob(31));
    dir_.WriteFile("empty.prn", "");
    dir_.WriteFile("national.prn", TessivoJob(3, "J\x81rgen M\x81ller"));  // code page 437
    // Tessivo's job when the picture is not in the library.
    dir_.WriteFile("blank.prn", std::string(printing::LineSpacingLabel) +
                                    std::string(printing::LineSpacingNormal));
  }

  // The filter with CUPS's five arguments and `file` as the sixth (none
  // when empty), `env` before it; with `stdinFile` the job comes from that
  // file on standard input.
  ptyharness::CapturedRun Filter(const std::string& options, const std::string& file,
                                 const std::vector<std::string>& env = {},
                                 const std::string& stdinFile = "") {
    std::vector<std::string> argv = {"/usr/bin/env", "-u", "PPD"};
    argv.insert(argv.end(), env.begin(), env.end());
    std::string command = "exec \"$0\" 42 ann 'Ann labels' 1 \"$1\"";
    if (!file.empty()) command += " \"$2\"";
    if (!stdinFile.empty()) command += " < \"$3\"";
    for (const std::string& a : {std::string("/bin/sh"), std::string("-c"), command,
                                 std::string(FILTER_PROGRAM), options, file, stdinFile})
      argv.push_back(a);
    return ptyharness::RunWithoutTerminal(argv, 30000);
  }
  std::string Path(const std::string& name) const { return dir_ / name; }

  testing_support::TempDir dir_;
};

// Every line on standard error is a message CUPS reads: INFO:, WARNING: or
// ERROR:, and says it is the filter's.
void ExpectCupsMessages(const std::string& err) {
  std::istringstream lines(err);
  std::string line;
  while (std::getline(lines, line)) {
    const bool message = line.starts_with("INFO: tessivotopdf: ") ||
                         line.starts_with("WARNING: tessivotopdf: ") ||
                         line.starts_with("ERROR: tessivotopdf: ");
    EXPECT_TRUE(message) << line;
  }
}

bool IsPdf(const std::string& out) {
  return out.starts_with("%PDF-") && out.find("%%EOF") != std::string::npos;
}

// The number of pages of a PDF, as pdfinfo reads it; -1 when it cannot.
int PageCount(const std::string& pdf) {
  testing_support::TempDir dir;
  dir.WriteFile("out.pdf", pdf);
  const auto run = ptyharness::RunWithoutTerminal({PDFINFO_PROGRAM, dir / "out.pdf"}, 30000);
  const std::size_t at = run.out.find("\nPages:");
  if (!run.status || run.status->code != 0 || at == std::string::npos) return -1;
  return std::stoi(run.out.substr(at + 8));
}

TEST_F(FilterConventions, ConvertsTheNamedFileOrStandardInputToPdfOnStandardOutput) {
  const auto fromFile = Filter("tessivo-stock=avery-5160", Path("job.prn"));
  ASSERT_TRUE(fromFile.status) << "the filter did not end";
  EXPECT_EQ(fromFile.status->code, 0) << fromFile.err;
  EXPECT_TRUE(IsPdf(fromFile.out));
  EXPECT_EQ(PageCount(fromFile.out), 2);  // 31 labels, 30 a sheet
  ExpectCupsMessages(fromFile.err);
  EXPECT_NE(fromFile.err.find("INFO: tessivotopdf: 31 labels on 2 pages"), std::string::npos)
      << fromFile.err;

  const auto fromStdin = Filter("tessivo-stock=dymo-30252", "", {}, Path("job.prn"));
  ASSERT_TRUE(fromStdin.status) << "the filter did not end";
  EXPECT_EQ(fromStdin.status->code, 0) << fromStdin.err;
  EXPECT_TRUE(IsPdf(fromStdin.out));
  EXPECT_EQ(PageCount(fromStdin.out), 31);
  ExpectCupsMessages(fromStdin.err);
}

TEST_F(FilterConventions, ChoosesTheStockFromTheJobThePageSizeOrThePpd) {
  struct Case {
    std::string options;
    std::vector<std::string> env;
    std::string said;  // in the filter's INFO line
    int pages;
  };
  dir_.WriteFile("dymo.ppd",
                 "*PPD-Adobe: \"4.3\"\n*DefaultPageSize: w81h252\n"
                 "*PageSize w81h252/30252 Address: \"\"\n*PaperDimension w81h252/30252 Address: "
                 "\"81 252\"\n");
  const std::vector<Case> cases = {
      // The option names the stock; a roll on the queue's page for it
      // takes the queue's page, as the page size would.
      {"tessivo-stock=avery-5161", {}, ": avery-5161", 2},
      {"media=Letter tessivo-stock=AVERY-5161", {}, ": avery-5161", 2},
      {"tessivo-stock=brother-dk1201",
       {"PPD=" + Path("dymo.ppd")},
       "tessivo-stock brother-dk1201 on the printer's page size w81h252, each label turned",
       31},
      {"PageSize=w81h252 tessivo-stock=dymo-30252",
       {},
       "tessivo-stock dymo-30252 on the job's",
       31},
      // A stock that is not the queue's page is laid out on the page.
      {"media=A4 tessivo-stock=avery-5161", {}, "is not what the queue prints on", 2},
      {"tessivo-stock=avery-5160",
       {"PPD=" + Path("dymo.ppd")},
       "laid out on the queue's page\nINFO: tessivotopdf: page 1.125 x 3.5 in",
       31},
      // A portrait roll label is turned; a landscape one is not.
      {"PageSize=w81h252", {}, ": dymo-30252, each label turned a quarter", 31},
      {"media=oe_30252-address_1.125x3.5in", {}, ": dymo-30252, each label turned", 31},
      {"media=Custom.252x81",
       {},
       "in from the job's page size \"Custom.252x81\": dymo-30252\n",
       31},
      {"media=om_dk1201_90x29mm", {}, ": brother-dk1201\n", 31},
      {"media=Custom.2x1in", {}, ": roll 2 x 1 in\n", 31},
      // Letter and A4 are the common sheets; other pages get the labels one
      // under another at their own size.
      {"media=Letter,Tray1", {}, ": avery-5160", 2},
      {"PageSize=A4", {}, ": avery-l7160", 2},
      {"media=na_index-4x6_4x6in", {}, ": page 4 x 6 in", 7},
      // Nothing in the options: the PPD's default, else Letter.
      {"", {"PPD=" + Path("dymo.ppd")}, "from the printer's page size w81h252: dymo-30252", 31},
      {"", {}, "from Letter: avery-5160", 2},
  };
  for (const Case& c : cases) {
    const auto run = Filter(c.options, Path("job.prn"), c.env);
    ASSERT_TRUE(run.status) << c.options;
    EXPECT_EQ(run.status->code, 0) << c.options << "\n" << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << c.options << "\n" << run.err;
    EXPECT_EQ(PageCount(run.out), c.pages) << c.options;
    ExpectCupsMessages(run.err);
  }
}

TEST_F(FilterConventions, WarnsOfWhatItCannotUseAndPrintsAnyway) {
  dir_.WriteFile("odd.prn", TessivoJob(2) +
                                "\x1b"
                                "Q");  // a command the printer would take
  struct Case {
    std::string options, file;
    std::vector<std::string> env;
    std::string warning;
  } const cases[] = {
      {"media=Tray1,Plain", "job.prn", {}, "WARNING: tessivotopdf: the page size \"Tray1,Plain\""},
      {"", "job.prn", {"PPD=" + Path("missing.ppd")}, "WARNING: tessivotopdf: cannot read the PPD"},
      {"", "job.prn", {}, "WARNING: tessivotopdf: no page size in the job or the printer's PPD"},
      {"tessivo-stock=roll-4x1", "odd.prn", {}, "WARNING: tessivotopdf: offset "},
      // An unknown stock: the nearest names, then the page size.
      {"tessivo-stock=avery-51600",
       "job.prn",
       {},
       "WARNING: tessivotopdf: unknown label stock \"avery-51600\" (tessivo-stock); the nearest "
       "are avery-5160"},
      {"tessivo-stock=avery-5160 tessivo-first-label=31", "job.prn", {}, "; starting at the first"},
      {"tessivo-offset=3",
       "job.prn",
       {},
       "WARNING: tessivotopdf: tessivo-offset: the offset takes"},
  };
  for (const Case& c : cases) {
    const auto run = Filter(c.options, Path(c.file), c.env);
    ASSERT_TRUE(run.status) << c.options;
    EXPECT_EQ(run.status->code, 0) << c.options << "\n" << run.err;
    EXPECT_TRUE(IsPdf(run.out)) << c.options;
    EXPECT_NE(run.err.find(c.warning), std::string::npos) << c.options << "\n" << run.err;
    ExpectCupsMessages(run.err);
  }
}

// What a reader gets from a PDF: `program` (pdftotext, qpdf --check) on it,
// its output and its exit code.
std::pair<std::string, int> Read(const std::string& pdf, std::vector<std::string> argv) {
  testing_support::TempDir dir;
  dir.WriteFile("out.pdf", pdf);
  argv.insert(argv.begin() + 1, dir / "out.pdf");
  const auto run = ptyharness::RunWithoutTerminal(argv, 30000);
  return {run.out + run.err, run.status ? run.status->code : -1};
}

TEST_F(FilterConventions, TheJobsOptionsSayHowTheTextIsDrawnAndThePdfIsClean) {
  struct Case {
    std::string options;
    std::string text;  // a line pdftotext finds
  } const cases[] = {
      {"tessivo-stock=avery-5160", "Jürgen Müller\n"},
      {"tessivo-stock=avery-5160 tessivo-text=outline", "Jürgen Müller\n"},
      // ü (81) is the control 01 on the Epson table: nothing is printed.
      {"tessivo-stock=avery-5161 tessivo-charset=Epson", "J rgen M ller\n"},
  };
  for (const Case& c : cases) {
    const auto run = Filter(c.options, Path("national.prn"));
    ASSERT_TRUE(run.status) << c.options;
    ASSERT_EQ(run.status->code, 0) << c.options << "\n" << run.err;
    const auto [text, textStatus] = Read(run.out, {PDFTOTEXT_PROGRAM, "-"});
    EXPECT_EQ(textStatus, 0) << c.options;
    EXPECT_NE(text.find(c.text), std::string::npos) << c.options << "\n" << text;
    const auto [check, checkStatus] = Read(run.out, {QPDF_PROGRAM, "--check"});
    EXPECT_EQ(checkStatus, 0) << c.options << "\n" << check;
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << c.options << "\n" << check;
  }
}

// The placement options of the preview, as job options; the calibration
// page instead of the job.
TEST_F(FilterConventions, PlacementAndCalibrationComeAsJobOptions) {
  struct Case {
    std::string options;
    int pages;
    std::string said;
  } const cases[] = {
      {"tessivo-stock=avery-5160 tessivo-calibration=true", 1,
       "INFO: tessivotopdf: the calibration page of avery-5160\n"},
      // 31 labels from cell 29 of 30: two on the first sheet, 29 on the next.
      {"tessivo-stock=avery-5160 tessivo-first-label=29 tessivo-outline=true tessivo-fill=true "
       "tessivo-offset=1,-1 tessivo-scale=99.5",
       2, "INFO: tessivotopdf: 31 labels on 2 pages\n"},
  };
  for (const Case& c : cases) {
    const auto run = Filter(c.options, Path("job.prn"));
    ASSERT_TRUE(run.status) << c.options;
    EXPECT_EQ(run.status->code, 0) << c.options << "\n" << run.err;
    EXPECT_EQ(PageCount(run.out), c.pages) << c.options;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << c.options << "\n" << run.err;
    EXPECT_EQ(run.err.find("WARNING"), std::string::npos) << c.options << "\n" << run.err;
    ExpectCupsMessages(run.err);
  }
}

TEST_F(FilterConventions, AJobThatCannotBeReadOrDrawnEndsWithOneAndNoPdf) {
  struct Case {
    std::string options, file;
    std::string error;
  } const cases[] = {
      {"", "missing.prn", "ERROR: tessivotopdf: cannot open the job file "},
      {"", "folder", "ERROR: tessivotopdf: cannot open the job file "},
      {"tessivo-charset=latin1", "job.prn",
       "ERROR: tessivotopdf: tessivo-charset takes cp437 or epson"},
      {"tessivo-text=bold", "job.prn", "ERROR: tessivotopdf: tessivo-text takes draft or outline"},
  };
  std::filesystem::create_directory(Path("folder"));
  for (const Case& c : cases) {
    const auto run = Filter(c.options, Path(c.file));
    ASSERT_TRUE(run.status) << c.file;
    EXPECT_EQ(run.status->code, 1) << c.file << "\n" << run.err;
    EXPECT_EQ(run.out, "") << c.file;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << c.file << "\n" << run.err;
    ExpectCupsMessages(run.err);
  }
}

// A job with nothing to print ends well, with no page: the queue goes on.
TEST_F(FilterConventions, NothingToPrintEndsWithZeroAWarningAndNoPage) {
  struct Case {
    std::string file, stdinFile;
    std::string warning;
  } const cases[] = {
      {"empty.prn", "", "WARNING: tessivotopdf: the job is empty; nothing printed"},
      {"", "empty.prn", "WARNING: tessivotopdf: the job is empty; nothing printed"},
      {"blank.prn", "", "WARNING: tessivotopdf: the job prints nothing"},
  };
  for (const Case& c : cases) {
    const std::string what = c.file + c.stdinFile;
    const auto run = Filter("", c.file.empty() ? "" : Path(c.file), {},
                            c.stdinFile.empty() ? "" : Path(c.stdinFile));
    ASSERT_TRUE(run.status) << what;
    EXPECT_EQ(run.status->code, 0) << what << "\n" << run.err;
    EXPECT_EQ(run.out, "") << what;
    EXPECT_NE(run.err.find(c.warning), std::string::npos) << what << "\n" << run.err;
    EXPECT_EQ(run.err.find("ERROR"), std::string::npos) << what << "\n" << run.err;
    ExpectCupsMessages(run.err);
  }
}

// A job of half a million unknown commands, and bit images of an unknown
// density and past the margin between them, tells each kind of problem
// once with its count and first place: three lines, not half a million.
TEST_F(FilterConventions, RepeatedProblemsOfAJobAreCountedNotRepeated) {
  std::string job = TessivoJob(2);
  const std::size_t first = job.size();
  for (int i = 0; i < 250000; ++i) job += "\x1b~\x1b\x99";
  for (int i = 0; i < 40; ++i) job += std::string("\x1b*\x09\x01\x00\x80\r", 7);
  job += "\x1bK" + std::string("\xF4\x01", 2) + std::string(500, '\x80') + "\r";
  dir_.WriteFile("flood.prn", job);
  const auto run = Filter("tessivo-stock=roll-4x1", Path("flood.prn"));
  ASSERT_TRUE(run.status);
  EXPECT_EQ(run.status->code, 0) << run.err;
  EXPECT_TRUE(IsPdf(run.out));
  ExpectCupsMessages(run.err);
  const std::vector<std::string> expected = {
      "WARNING: tessivotopdf: 500,000 unknown ESC commands, the first at byte " +
          printing::Thousands(first) + ": unknown command ESC 7E, skipped",
      "WARNING: tessivotopdf: 40 bit images of an unknown density, the first at byte " +
          printing::Thousands(first + 1000000) +
          ": ESC \"*\" with unknown density 9, drawn at 60 dots per inch",
      "WARNING: tessivotopdf: offset " + std::to_string(first + 1000280) +
          ": ESC \"K\" reaches past the right margin; the rest is lost",
  };
  std::vector<std::string> warnings;
  std::istringstream lines(run.err);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("WARNING:")) warnings.push_back(line);
  }
  EXPECT_EQ(warnings, expected) << run.err;
}

TEST_F(FilterConventions, ClientValuesAreShownQuotedCutAndEscaped) {
  // Values that reach the filter (cupsd makes newlines blanks, other
  // callers need not): a raw newline, escape sequences, a value of
  // kilobytes, and a file name holding them.
  const std::string inject = "\nATTR: marker-names=pwned\nPPD: *DefaultPageSize: A4\nSTATE: paused";
  const std::string longValue = std::string(4000, 'x') + inject;
  struct Case {
    std::string options, file;
    std::string said;  // in a line of the filter
  } const cases[] = {
      {"tessivo-stock='a" + inject + "'", "job.prn",
       "unknown label stock \"a\\x0AATTR: marker-names=pwned\\x0APPD: *DefaultPageSize: "
       "A4\\x0ASTATE: "
       "paus\"..."},
      {"tessivo-stock='" + longValue + "'", "job.prn", "stock \"" + std::string(64, 'x') + "\"..."},
      {"media='\x1b]0;title\x07\x1b[2J'", "job.prn", "\"\\x1B]0;title\\x07\\x1B[2J\""},
      {"PageSize='" + longValue + "'", "job.prn", "page size \"" + std::string(64, 'x') + "\"..."},
      {"", "job" + inject + ".prn", "cannot open the job file \"" + Path("job\\x0AATTR")},
  };
  for (const Case& c : cases) {
    const std::string what = testing::PrintToString(c.options + " " + c.file);
    const auto run = Filter(c.options, c.file.empty() ? "" : Path(c.file));
    ASSERT_TRUE(run.status) << what;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << what << "\n" << run.err;
    ExpectCupsMessages(run.err);
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_LT(line.size() + 1, 1024u) << what;
      for (char ch : line) EXPECT_FALSE(ch >= 0 && ch < 0x20) << what << "\n" << line;
    }
  }
}

TEST_F(FilterConventions, ACommandLineCupsNeverGivesGetsTheUsage) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out, err;  // what each begins with
  } const cases[] = {
      {{"--help"}, 0, "Usage: tessivotopdf job-id user title copies options [file]\n", ""},
      {{"--version"}, 0, "tessivotopdf " TESSIVO_VERSION "\n", ""},
      {{}, 2, "", "tessivotopdf: expected 5 or 6 arguments"},
      {{"1", "ann", "title", "1"}, 2, "", "tessivotopdf: expected 5 or 6 arguments"},
      {{"1", "ann", "title", "1", "", "job.prn", "extra"},
       2,
       "",
       "tessivotopdf: expected 5 or 6 arguments"},
      {{"-h"}, 0, "Usage: tessivotopdf job-id user title copies options [file]\n", ""},
      {{"-V"}, 0, "tessivotopdf " TESSIVO_VERSION "\n", ""},
      {{"--vers"}, 0, "tessivotopdf " TESSIVO_VERSION "\n", ""},
      {{"-x"}, 2, "", "tessivotopdf: unknown option -x\n"},
      {{"--bad\x1b[31m"}, 2, "", "tessivotopdf: unknown option --bad\\x1B[31m\n"},
      {{"--help=1"}, 2, "", "tessivotopdf: option --help takes no value\n"},
      {{"-"}, 2, "", "tessivotopdf: expected 5 or 6 arguments"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {FILTER_PROGRAM};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto run = ptyharness::RunWithoutTerminal(argv, 30000);
    const std::string what = testing::PrintToString(c.args);
    ASSERT_TRUE(run.status) << what;
    EXPECT_EQ(run.status->code, c.code) << what;
    EXPECT_TRUE(run.out.starts_with(c.out)) << what << "\n" << run.out;
    EXPECT_TRUE(run.err.starts_with(c.err)) << what << "\n" << run.err;
    if (c.code == 2) {
      EXPECT_EQ(run.out, "") << what;
      EXPECT_NE(run.err.find("\nTry 'tessivotopdf --help' for more information.\n"),
                std::string::npos)
          << what << "\n"
          << run.err;
    }
  }
  // The help names every stock.
  const auto help = ptyharness::RunWithoutTerminal({FILTER_PROGRAM, "--help"}, 30000);
  EXPECT_NE(help.out.find("dymo-30252, dymo-30336,"), std::string::npos) << help.out;
  // An answer that cannot be written is a failure, said on standard error.
  for (const char* option : {"--help", "-V"}) {
    const auto full = ptyharness::RunWithoutTerminal(
        {"/bin/sh", "-c", "exec \"$0\" \"$1\" >/dev/full", FILTER_PROGRAM, option}, 30000);
    ASSERT_TRUE(full.status) << option;
    EXPECT_EQ(full.status->code, 1) << option;
    EXPECT_TRUE(full.err.starts_with("tessivotopdf: cannot write to standard output"))
        << option << "\n"
        << full.err;
  }
}

}  // namespace
