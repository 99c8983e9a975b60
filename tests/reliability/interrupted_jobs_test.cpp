// A job ended before its end (Ctrl-C, SIGTERM, SIGHUP) while a printer
// command is slow to read: the command is ended before its input closes, so
// a spooler such as lp submits nothing; the user is told what was sent; no
// process of the command is left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_session.h"

namespace reliability {
namespace {

// A spooler that takes the start of a job and then waits: it notes
// "killed" when it is ended and "eof" when it saw the end of its input (it
// would submit the job then), and the numbers of its processes.
std::string SlowSpooler(const testing_support::TempDir& dir) {
  return "|trap 'echo killed >> " + (dir / "rec") + "; exit 1' TERM HUP INT; echo $$ > " +
         (dir / "pids") + "; head -c 1000 > " + (dir / "data") + "; sleep 1000 & echo $! >> " +
         (dir / "pids") + "; wait; cat >> " + (dir / "data") + "; echo eof >> " + (dir / "rec");
}

std::vector<pid_t> Pids(const testing_support::TempDir& dir) {
  std::ifstream in(dir / "pids");
  std::vector<pid_t> pids;
  for (pid_t p; in >> p;) pids.push_back(p);
  return pids;
}

// Alive and not a zombie waiting for its parent.
bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

TEST(InterruptedJob, TheCommandIsEndedBeforeItsInputClosesAndNothingIsLeft) {
  enum class End { CtrlC, Term, Hangup };
  const struct {
    const char* name;
    End end;
    int code;
    bool waitForStall;  // first let the printer hold the job for the stall notice
  } cases[] = {
      {"Ctrl-C after the stall notice", End::CtrlC, 255, true},
      {"SIGTERM", End::Term, 128 + SIGTERM, false},
      {"SIGHUP", End::Hangup, 128 + SIGHUP, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir spool;
    const std::string command = SlowSpooler(spool);
    Program program({"--printer", command, "--quiet"});
    ptyharness::PtySession& pty = program.pty;
    WriteLibrary(program.dir, "ART", 3);
    program.Start();
    ASSERT_TRUE(program.ToForm()) << pty.Screen();
    program.TypeLabel("ART.SDR", "1", "900", "ANN", "", "");
    ASSERT_TRUE(pty.WaitForText("Save Address Before Printing?")) << pty.Screen();
    pty.Type("n");
    // The spooler is up, its trap set and its sleep started.
    ASSERT_TRUE(pty.WaitFor([&] { return Pids(spool).size() == 2; })) << pty.Screen();
    if (c.waitForStall) {
      ASSERT_TRUE(pty.WaitForText("Waiting For The Printer. Ctrl-C Ends", 15000)) << pty.Screen();
    }
    const std::size_t before = pty.Output().size();
    switch (c.end) {
      case End::CtrlC:
        pty.Type("\x03");
        break;
      case End::Term:
        pty.Signal(SIGTERM);
        break;
      case End::Hangup:
        pty.Signal(SIGHUP);
        break;
    }
    const auto status = pty.WaitExit();
    ASSERT_TRUE(status) << pty.Screen();
    EXPECT_FALSE(status->signalled);
    EXPECT_EQ(status->code, c.code);
    EXPECT_EQ(spool.ReadFile("rec"), "killed\n") << "the spooler saw the end of its input";
    for (const pid_t pid : Pids(spool)) EXPECT_FALSE(Running(pid)) << pid << " is left running";
    EXPECT_EQ(pty.Stty(), program.sttyBefore);

    const std::string out = pty.Output().substr(before);
    const std::string head = "tessivo: interrupted: ";
    const std::size_t at = out.find(head);
    ASSERT_NE(at, std::string::npos) << out;
    const std::string tail = " of 900 labels sent to the printer command \"" + command.substr(1) +
                             "\", which was ended before its input was closed, so it prints "
                             "nothing\r\n";
    EXPECT_NE(out.find(tail, at), std::string::npos) << out.substr(at);
    // The count is a number of whole labels, fewer than the job's.
    int sent = -1;
    std::istringstream(out.substr(at + head.size())) >> sent;
    EXPECT_GE(sent, 0);
    EXPECT_LT(sent, 900);
  }
}

}  // namespace
}  // namespace reliability
