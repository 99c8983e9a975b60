// The report about a printer command that failed, as it is written to
// standard error at the program's end.
#include "platform/printer/printer_report.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/printer/printer.h"
#include "support/dos_fixture.h"

namespace platform {
namespace {

class PrinterReport : public testing_support::DosFixture {
 protected:
  // One print job of bytes through the command; its outcome.
  bool Job(const std::string& bytes) {
    PrinterBeginJob();
    bool written = true;
    for (std::size_t at = 0; at < bytes.size() && written; at += 4096)
      written = PrinterWrite(std::string_view(bytes).substr(at, 4096));
    return PrinterEndJob() && written;
  }
  std::string Log() const { return "tessivo: its messages are in " + (dir / "LPT1.LOG") + "\n"; }
};

TEST_F(PrinterReport, SaysHowTheCommandFailedAndItsLastMessage) {
  const std::string big(1 << 20, 'x');  // more than a pipe holds
  const std::string longCommand = "cat >/dev/null; exit 1 #" + std::string(300, 'c');
  const struct {
    std::string command;
    std::string job;
    std::string line;  // the first line after the command's quoted text
    bool log;          // a second line names the log
  } cases[] = {
      {"cat >/dev/null; echo 'lp: Error - The printer or class does not exist.' >&2; exit 1",
       "label", "failed (exit status 1): lp: Error - The printer or class does not exist.", true},
      // The last line that says something; what it says cannot act on the terminal.
      {"cat >/dev/null; printf 'queued\\nlast \\033[2J word\\n\\n  \\n'; exit 2", "label",
       "failed (exit status 2): last ?[2J word", true},
      {"cat >/dev/null; exit 7", "label", "failed (exit status 7)", false},
      {"cat >/dev/null; kill -TERM $$", "label", "was ended by signal 15 (SIGTERM)", false},
      {"exit 0", big, "stopped reading before the end of the job", false},
      {"head -c 10 >/dev/null; echo 'lp: cut short' >&2; exit 0", big,
       "stopped reading before the end of the job: lp: cut short", true},
      // A message or a command that would fill the screen is shown by its start.
      {"cat >/dev/null; head -c 10000 /dev/zero | tr '\\0' m; exit 1", "label",
       "failed (exit status 1): " + std::string(300, 'm') + "...", true},
      {longCommand, "label", "failed (exit status 1)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command.substr(0, 80));
    Start(WithPrinter("|" + c.command));
    EXPECT_FALSE(Job(c.job));
    const std::string shown = c.command.size() > 200 ? c.command.substr(0, 200) + "..." : c.command;
    EXPECT_EQ(PrinterCommandReport(), "tessivo: the printer command \"" + shown + "\" " + c.line +
                                          "\n" + (c.log ? Log() : ""));
  }
}

TEST_F(PrinterReport, TheLastJobDecides) {
  Start(WithPrinter("|test -e '" + (dir / "fixed") +
                    "' || { echo nope >&2; exit 1; }; cat >/dev/null"));
  EXPECT_EQ(PrinterCommandReport(), "") << "nothing has run yet";
  EXPECT_FALSE(Job("first"));
  EXPECT_NE(PrinterCommandReport().find(": nope\n"), std::string_view::npos);
  dir.WriteFile("fixed", "");
  EXPECT_TRUE(Job("second"));
  EXPECT_EQ(PrinterCommandReport(), "") << "the printer works again: nothing to tell";

  // A new run starts with no report.
  std::remove((dir / "fixed").c_str());
  EXPECT_FALSE(Job("third"));
  EXPECT_NE(PrinterCommandReport(), "");
  Start(WithPrinter("|cat >/dev/null"));
  EXPECT_EQ(PrinterCommandReport(), "");
}

TEST_F(PrinterReport, OnlyACommandIsReported) {
  Start(WithPrinter("/dev/full"));
  EXPECT_FALSE(Job("label"));
  EXPECT_EQ(PrinterCommandReport(), "");
}

}  // namespace
}  // namespace platform
