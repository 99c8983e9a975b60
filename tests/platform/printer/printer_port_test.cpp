// LPT1 on a file, a device and a "|COMMAND" spooler.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/printer/printer.h"
#include "support/dos_fixture.h"

namespace platform {
namespace {

// Adds a way to read back files whose names the printer command chose itself.
class PrinterPort : public testing_support::DosFixture {
 protected:
  // The contents of the files whose names begin with prefix.
  std::multiset<std::string> FilesStartingWith(const std::string& prefix) const {
    // The names are random and a directory is listed in no fixed order, so contents are compared
    // unordered. A multiset still counts two equal jobs as two.
    std::multiset<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      if (e.path().filename().string().starts_with(prefix))
        out.insert(dir.ReadFile(e.path().filename().string()));
    return out;
  }
};

TEST_F(PrinterPort, TheDefaultFileIsAppendedToAcrossRuns) {
  dir.WriteFile("LPT1.PRN", "earlier\r\n");
  Start();
  PrinterBeginJob();
  EXPECT_TRUE(PrinterWrite("one\r\n"));
  // Read before PrinterEndJob, so bytes held back until the end of the job would fail here.
  EXPECT_EQ(dir.ReadFile("LPT1.PRN"), "earlier\r\none\r\n") << "every write is handed on at once";
  EXPECT_TRUE(PrinterEndJob());
  Start();  // a second run
  EXPECT_EQ(PrinterStatus(), printer_status::Ready);
  PrinterBeginJob();
  EXPECT_TRUE(PrinterWrite("two\r\n"));
  EXPECT_TRUE(PrinterEndJob());
  EXPECT_EQ(dir.ReadFile("LPT1.PRN"), "earlier\r\none\r\ntwo\r\n");
}

// There is no second Start: the status is worked out anew at each call, and asking for it must not
// create the file. The refused "lost" is dropped, not kept for later.
TEST_F(PrinterPort, AFileInAMissingDirectoryIsOffLineUntilTheDirectoryExists) {
  Start(WithPrinter(dir / "spool/labels.prn"));
  EXPECT_EQ(PrinterStatus(), printer_status::OffLine);
  EXPECT_FALSE(PrinterWrite("lost"));
  dir.MakeDir("spool");
  EXPECT_EQ(PrinterStatus(), printer_status::Ready);
  EXPECT_FALSE(std::filesystem::exists(dir / "spool/labels.prn")) << "made by the first byte only";
  EXPECT_TRUE(PrinterWrite("kept"));
  EXPECT_EQ(dir.ReadFile("spool/labels.prn"), "kept");
}

TEST_F(PrinterPort, ACommandReceivesOneJobPerPrintJob) {
  // Each run of the command keeps what it read in a file of its own.
  Start(WithPrinter("|cat > \"$(mktemp '" + dir.path() + "/job.XXXXXX')\""));
  EXPECT_EQ(PrinterStatus(), printer_status::Ready);
  PrinterBeginJob();
  // An empty write succeeds without starting the command, otherwise mktemp would leave an empty
  // file behind.
  EXPECT_TRUE(PrinterWrite(""));
  EXPECT_TRUE(PrinterEndJob());  // no byte, no job
  EXPECT_TRUE(FilesStartingWith("job.").empty());
  for (const char* text : {"first label\r\n", "second label\r\n"}) {
    PrinterBeginJob();
    // The text is cut after 6 bytes, "first " and "label\r\n", to show that two writes of one job
    // reach the same run of the command.
    EXPECT_TRUE(PrinterWrite(std::string(text).substr(0, 6)));
    EXPECT_TRUE(PrinterWrite(std::string(text).substr(6)));
    EXPECT_TRUE(PrinterEndJob());
  }
  EXPECT_EQ(FilesStartingWith("job."),
            (std::multiset<std::string>{"first label\r\n", "second label\r\n"}));
}

TEST_F(PrinterPort, ACommandThatFailsEndsItsJobWithAnError) {
  Start(WithPrinter("|cat > /dev/null; echo 'lp: no such printer' >&2; echo queued; exit 3"));
  PrinterBeginJob();
  // cat reads everything, so the write succeeds; the failure is known only when PrinterEndJob gets
  // exit status 3.
  EXPECT_TRUE(PrinterWrite("label"));
  EXPECT_FALSE(PrinterEndJob());
  // What the command says is kept, away from the terminal.
  EXPECT_EQ(dir.ReadFile("LPT1.LOG"), "lp: no such printer\nqueued\n");
  // The next job starts afresh.
  PrinterBeginJob();
  EXPECT_TRUE(PrinterWrite("again"));
  EXPECT_FALSE(PrinterEndJob());
}

TEST_F(PrinterPort, ACommandThatStopsReadingIsAWriteErrorNotASignal) {
  Start(WithPrinter("|exit 0"));
  PrinterBeginJob();
  // Up to 64 blocks make 4 MiB, far more than a pipe holds. A single small write could still
  // succeed before the command has exited. Unhandled, SIGPIPE would end the whole test program.
  const std::string block(64 * 1024, 'x');
  bool allWritten = true;
  for (int i = 0; i < 64 && allWritten; ++i) allWritten = PrinterWrite(block);
  EXPECT_FALSE(allWritten);
  // The command itself exits with 0, so the job must fail because of the broken write.
  EXPECT_FALSE(PrinterEndJob());
  // The channel works again for the next job.
  Start(WithPrinter("|cat > '" + dir.path() + "/after'"));
  PrinterBeginJob();
  EXPECT_TRUE(PrinterWrite("ok"));
  EXPECT_TRUE(PrinterEndJob());
  // The file can be read at once only because PrinterEndJob waits for the command to finish.
  EXPECT_EQ(dir.ReadFile("after"), "ok");
}

TEST_F(PrinterPort, ADeviceWithoutPrinterStatusIsReadyWhenWritable) {
  Start(WithPrinter("/dev/null"));
  EXPECT_EQ(PrinterStatus(), printer_status::Ready);
  PrinterBeginJob();
  EXPECT_TRUE(PrinterWrite("into the void"));
  EXPECT_TRUE(PrinterEndJob());
}

TEST_F(PrinterPort, AStreamWithNoOneReadingIsOffLineUntilSomeoneReads) {
  // A fifo stands for a printer that is switched off, then on, then off.
  const std::string fifo = dir / "lp";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Start(WithPrinter(fifo));
  // Opening a fifo for writing normally blocks until there is a reader, so the status check must
  // not wait or the test would hang here.
  EXPECT_EQ(PrinterStatus(), printer_status::OffLine);
  // O_NONBLOCK lets the read end open with no writer present, and keeps the read below from
  // hanging if nothing arrived.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(PrinterStatus(), printer_status::Ready);
  EXPECT_TRUE(PrinterWrite("ESC"));
  char got[8] = {};
  EXPECT_EQ(read(reader, got, sizeof got), 3);
  EXPECT_EQ(std::string(got, 3), "ESC");
  // With the last reader gone, the next write meets a broken pipe and must report failure.
  close(reader);
  EXPECT_FALSE(PrinterWrite("lost"));
  EXPECT_EQ(PrinterStatus(), printer_status::OffLine);
}

TEST_F(PrinterPort, AMissingDeviceIsOffLineAndNeverCreated) {
  // The process id keeps runs at the same time from sharing a name.
  const std::string node = "/dev/tessivo-test-no-printer-" + std::to_string(getpid());
  Start(WithPrinter(node));
  EXPECT_EQ(PrinterStatus(), printer_status::OffLine);
  EXPECT_FALSE(PrinterWrite("x"));
  // An open that creates would leave an ordinary file under /dev wherever the user may write
  // there, and labels would vanish into it.
  EXPECT_FALSE(std::filesystem::exists(node));
}

}  // namespace
}  // namespace platform
