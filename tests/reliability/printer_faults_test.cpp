// Printers that fail under the real program: a full device, a spooler that
// quits in the middle of a job, a target that disappears. Each job stops
// with the printer-error path, the picture file is closed, the form comes
// back as it was, and the next cycle prints.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "printing/labels/label_bands.h"
#include "program_session.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;

// Processes that hold path open, found through /proc.
int OpenersOf(const std::string& path) {
  const fs::path target = fs::canonical(path);
  int count = 0;
  std::error_code ec;
  for (const auto& proc : fs::directory_iterator("/proc", ec)) {
    for (const auto& fd : fs::directory_iterator(proc.path() / "fd", ec)) {
      std::error_code linkError;
      if (fs::read_symlink(fd.path(), linkError) == target) ++count;
    }
  }
  return count;
}

// The job the program sends for count labels of picture 1 of WriteLibrary's
// library with the name on its line: the program's own encoder, which the
// application's tests check against an independent one.
std::string ExpectedJob(const testing_support::TempDir& dir, int count, const std::string& name) {
  const std::string records = dir.ReadFile("ART.SHP");
  printing::PictureBytes record{};
  std::copy_n(records.begin(), record.size(), record.begin());
  std::vector<std::string> lines(printing::BandCount);
  for (int i : {2, 6, 10}) lines[static_cast<std::size_t>(i)] = "        ";
  lines[2] += name;
  std::string job(printing::LineSpacingLabel);
  for (int n = 0; n < count; ++n) job += printing::EncodeLabel(record, lines);
  return job + std::string(printing::LineSpacingNormal);
}

class PrinterFaults : public ::testing::Test {
 protected:
  void StartWith(const std::string& printer) {
    program_.emplace(std::vector<std::string>{"--printer", printer, "--quiet"});
    WriteLibrary(dir(), "ART", 3);
    program_->Start();
    ASSERT_TRUE(program_->ToForm()) << pty().Screen();
    pty().Pump(200);
    // Later cycles keep the library name and nothing else.
    formScreen_ = pty().Screen();
    const std::string dots = [] {
      std::string d;
      for (int i = 0; i < 30; ++i) d += "\u00B7";
      return d;
    }();
    const std::size_t field = formScreen_.find(dots, formScreen_.find("Library Name :"));
    ASSERT_NE(field, std::string::npos) << formScreen_;
    formScreen_.replace(field, 7 * std::string("\u00B7").size(), "ART.SDR");
  }
  // One label cycle up to the save offer, answered with no.
  void Job(const std::string& count, const std::string& name) {
    program_->TypeLabel("ART.SDR", "1", count, name, "", "");
    ASSERT_TRUE(pty().WaitForText("Save Address Before Printing?")) << pty().Screen();
    pty().Type("n");
  }
  // The notice, then a key, then the next cycle's form exactly as the first.
  void ExpectNoticeThenCleanForm(const std::string& notice) {
    ASSERT_TRUE(pty().WaitForText(notice, 10000)) << pty().Screen();
    EXPECT_EQ(OpenersOf(dir() / "ART.SHP"), 0) << "the picture file is still open";
    pty().Type(" ");
    ASSERT_TRUE(pty().WaitFor([&] { return pty().Screen() == formScreen_; }))
        << "the next form is not the form of a fresh cycle:\n"
        << pty().Screen();
  }
  void ExpectCleanEnd() {
    const auto status = program_->Quit();
    ASSERT_TRUE(status.has_value()) << pty().Screen();
    EXPECT_FALSE(status->signalled);
    EXPECT_EQ(status->code, 0);
    EXPECT_EQ(pty().Stty(), program_->sttyBefore);
  }

  const testing_support::TempDir& dir() { return program_->dir; }
  ptyharness::PtySession& pty() { return program_->pty; }

  std::optional<Program> program_;
  std::string formScreen_;
};

TEST_F(PrinterFaults, FullDeviceStopsEveryJobWithTheNotice) {
  StartWith("/dev/full");
  for (int cycle = 0; cycle < 2; ++cycle) {
    SCOPED_TRACE(cycle);
    Job("3", "ANN");
    ExpectNoticeThenCleanForm("Printer Error. Check Printer");
  }
  ExpectCleanEnd();
}

TEST_F(PrinterFaults, SpoolerQuittingMidJobThenTheNextJobPrints) {
  // The first job's spooler reads a little and leaves, so the program's
  // writes hit a closed pipe; later jobs go through whole.
  testing_support::TempDir out;
  StartWith("|if [ -e '" + (out / "once") + "' ]; then cat >'" + (out / "job") + "'; else touch '" +
            (out / "once") + "'; head -c 100 >/dev/null; fi");
  Job("200", "ANN");
  ExpectNoticeThenCleanForm("Printer Error. Check Printer");
  Job("2", "BOB");
  ASSERT_TRUE(pty().WaitFor([&] { return pty().Screen() == formScreen_; }, 10000))
      << pty().Screen();
  EXPECT_EQ(out.ReadFile("job"), ExpectedJob(dir(), 2, "BOB"));
  ExpectCleanEnd();
}

TEST_F(PrinterFaults, SpoolerFailingAtTheEndIsAPrinterError) {
  StartWith("|cat >/dev/null; exit 7");
  Job("1", "ANN");
  ExpectNoticeThenCleanForm("Printer Error. Check Printer");
  ExpectCleanEnd();
}

TEST_F(PrinterFaults, TargetThatDisappearsIsOffLineUntilItIsBack) {
  testing_support::TempDir out;
  const std::string folder = out / "spool";
  out.MakeDir("spool");
  StartWith(folder + "/LPT1.PRN");
  fs::remove_all(folder);
  Job("1", "ANN");
  // One prompt, one second look, then the cycle ends without printing, and
  // says so.
  ASSERT_TRUE(pty().WaitForText("Check Printer, Then Hit A Key")) << pty().Screen();
  pty().Type(" ");
  ASSERT_TRUE(pty().WaitForText("Folder Not Found. Nothing Printed")) << pty().Screen();
  EXPECT_EQ(OpenersOf(dir() / "ART.SHP"), 0);
  pty().Type(" ");
  // The entries wait in the form for the next try, as they were typed.
  ASSERT_TRUE(program_->AtForm());
  ASSERT_TRUE(pty().WaitForText("ANN\u00B7")) << pty().Screen();

  out.MakeDir("spool");
  program_->TypeLabel("", "", "", "", "", "");
  ASSERT_TRUE(pty().WaitForText("Save Address Before Printing?")) << pty().Screen();
  pty().Type("n");
  ASSERT_TRUE(pty().WaitFor([&] { return pty().Screen() == formScreen_; })) << pty().Screen();
  EXPECT_EQ(out.ReadFile("spool/LPT1.PRN"), ExpectedJob(dir(), 1, "ANN"));
  // The line on standard error told of the job that was not printed; the
  // job that printed since leaves nothing to tell.
  const std::size_t before = pty().Output().size();
  ExpectCleanEnd();
  EXPECT_EQ(pty().Output().find("was not ready", before), std::string::npos);
}

// Why a file cannot be printed to is on the notice, and nothing printed is
// told again on standard error once the terminal is the user's.
TEST(PrinterNotReady, TheNoticeAndTheLineAtTheEndSayWhy) {
  testing_support::TempDir out;
  out.MakeDir("locked");
  fs::permissions(out / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  const bool lockWorks = access((out / "locked").c_str(), W_OK) != 0;  // not for root
  const struct {
    std::string folder;
    std::string notice;
    std::string why;
  } cases[] = {
      {out / "missing", "Folder Not Found. Nothing Printed", "does not exist"},
      {out / "locked", "Folder Not Writable. Nothing Printed", "is not writable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    if (c.why == "is not writable" && !lockWorks) continue;
    Program program({"--printer", c.folder + "/LPT1.PRN", "--quiet"});
    ptyharness::PtySession& pty = program.pty;
    WriteLibrary(program.dir, "ART", 3);
    program.Start();
    ASSERT_TRUE(program.ToForm()) << pty.Screen();
    program.TypeLabel("ART.SDR", "1", "2", "ANN", "", "");
    ASSERT_TRUE(pty.WaitForText("Save Address Before Printing?")) << pty.Screen();
    pty.Type("n");
    ASSERT_TRUE(pty.WaitForText("Check Printer, Then Hit A Key")) << pty.Screen();
    pty.Type(" ");
    ASSERT_TRUE(pty.WaitForText(c.notice)) << pty.Screen();
    pty.Type(" ");
    ASSERT_TRUE(program.AtForm());
    const std::size_t before = pty.Output().size();
    pty.Settle();
    pty.Type(seq::F10);
    const auto status = pty.WaitExit();
    ASSERT_TRUE(status) << pty.Screen();
    EXPECT_EQ(status->code, 0);
    const std::string end = pty.Output().substr(before);
    EXPECT_NE(end.find("tessivo: the printer " + c.folder + "/LPT1.PRN was not ready (its folder " +
                       c.folder + " " + c.why + "); nothing was printed\r\n"),
              std::string::npos)
        << end;
  }
  fs::permissions(out / "locked", fs::perms::owner_all);
}

// The screen only said "Printer Error. Check Printer"; on every way out the
// command's own words and the place of its log follow on standard error,
// once the terminal is the user's again.
TEST(PrinterCommandReport, FollowsEveryEndOnceTheTerminalIsRestored) {
  const std::string command =
      "sh -c 'echo lp: Error - The printer or class does not exist. >&2; exit 1'";
  enum class End { F10, CtrlC, ListingKey31, Terminated };
  const struct {
    const char* name;
    End end;
    int code;
  } cases[] = {
      {"F10", End::F10, 0},
      {"Ctrl-C", End::CtrlC, 255},
      {"key 31 at the listing", End::ListingKey31, 0},
      {"SIGTERM", End::Terminated, 128 + SIGTERM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Program program({"--printer", "|" + command, "--quiet"});
    ptyharness::PtySession& pty = program.pty;
    WriteLibrary(program.dir, "ART", 3);
    program.Start();
    ASSERT_TRUE(program.ToForm()) << pty.Screen();
    pty.Type("ART.SDR" + std::string(seq::Enter));
    if (c.end == End::ListingKey31) {
      pty.Type(seq::F4);
      ASSERT_TRUE(pty.WaitForText("Press Any Key")) << pty.Screen();
      pty.Type("\x1f");
      ASSERT_TRUE(
          pty.WaitFor([&] { return pty.Screen().find("Press Any Key") == std::string::npos; }));
    }
    for (const char* field : {"1", "1", "ANN", "", ""}) pty.Type(field + std::string(seq::Enter));
    ASSERT_TRUE(pty.WaitForText("Save Address Before Printing?")) << pty.Screen();
    pty.Type("n");
    ASSERT_TRUE(pty.WaitForText("Printer Error. Check Printer", 10000)) << pty.Screen();
    const std::size_t before = pty.Output().size();
    pty.Type(" ");
    if (c.end != End::ListingKey31) {
      ASSERT_TRUE(program.AtForm());
      pty.Settle();
    }
    switch (c.end) {
      case End::F10:
        pty.Type(seq::F10);
        break;
      case End::CtrlC:
        pty.Type("\x03");
        break;
      case End::ListingKey31:
        break;  // the cycle printed nothing: the program ends by itself
      case End::Terminated:
        pty.Signal(SIGTERM);
        break;
    }
    const auto status = pty.WaitExit();
    ASSERT_TRUE(status) << pty.Screen();
    EXPECT_FALSE(status->signalled);
    EXPECT_EQ(status->code, c.code);
    EXPECT_EQ(pty.Stty(), program.sttyBefore);

    const std::string report = "tessivo: the printer command \"" + command +
                               "\" failed (exit status 1): lp: Error - The printer or class does "
                               "not exist.\r\ntessivo: its messages are in " +
                               (program.dir / "LPT1.LOG") + "\r\n";
    // Last of all, after the terminal is back on the user's own screen.
    const std::string out = pty.Output().substr(before);
    const std::size_t at = out.find(report);
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.substr(at), report);
    EXPECT_NE(out.rfind("\x1b[?1049l", at), std::string::npos) << out;
    if (c.end == End::CtrlC) {
      EXPECT_NE(out.rfind("^C", at), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace reliability
