// The real program against a hostile terminal side: file bytes that would
// drive a terminal, signals in every screen, a terminal shrunk to 40 x 10
// and grown back, and no terminal at all.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "program_session.h"

namespace reliability {
namespace {

using ptyharness::PtySession;

// Sequences a terminal would act on if they reached it raw.
const std::string Title = "\x1b]0;OWNED\x07";
const std::string Colours = "\x1b[31;7;5mEVIL";
const std::string Reset =
    "\x1b"
    "c";

TEST(TerminalFaults, IndexBytesReachTheTerminalAsGlyphsOnly) {
  Program program({"--quiet"});
  std::string index;
  for (int b = 0; b < 256; ++b) index += static_cast<char>(b);
  // Each on a line of its own, so the screen shows it whole.
  for (const std::string& raw : {Title, Colours, Reset})
    index += raw + std::string(16 - raw.size(), ' ');
  program.dir.WriteFile("RAW.SDR", index);
  program.Start();
  ASSERT_TRUE(program.ToForm());
  PtySession& pty = program.pty;
  const std::size_t before = pty.Output().size();
  pty.Type("RAW.SDR\r");
  pty.Type(seq::F4);
  // One pause at byte 239, then the closing prompt.
  pty.Pump(300);
  pty.Type(" ");
  ASSERT_TRUE(pty.WaitForText("Press Any Key When Ready")) << pty.Screen();
  const std::string sent = pty.Output().substr(before);
  for (const std::string& raw : {Title, Colours, Reset}) {
    EXPECT_EQ(sent.find(raw), std::string::npos) << "raw bytes of the file reached the terminal";
  }
  // Esc is drawn as its glyph, the rest of the sequence as text.
  EXPECT_NE(pty.Screen().find("\u2190[31;7;5mEVIL"), std::string::npos) << pty.Screen();
  EXPECT_EQ(pty.Bells(), 0) << "a bell with --quiet";
  pty.Type(" ");
  ASSERT_TRUE(program.AtForm());
  const auto status = program.Quit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code, 0);
  EXPECT_EQ(pty.Stty(), program.sttyBefore);
}

// Brings a started program to one of its screens.
struct Screen {
  const char* name;
  std::function<bool(Program&)> reach;
};

bool ToPicker(Program& p) {
  if (!p.ToForm()) return false;
  p.pty.Type(seq::F2);
  return p.pty.WaitForText("ART.SDR") && p.pty.WaitForText("F1");
}

bool ToListing(Program& p) {
  if (!p.ToForm()) return false;
  p.pty.Type("ART.SDR\r");
  p.pty.Type(seq::F4);
  return p.pty.WaitForText("Press Any Key When Ready");
}

bool ToPrintJob(Program& p) {
  if (!p.ToForm()) return false;
  p.TypeLabel("ART.SDR", "1", "999", "ANN", "", "");
  if (!p.pty.WaitForText("Save Address Before Printing?")) return false;
  p.pty.Type("n");
  // The spooler never reads: the program is held in a write to it.
  return p.pty.WaitForText("Printing .....");
}

const std::vector<Screen>& Screens() {
  static const std::vector<Screen> screens = {
      {"about", [](Program& p) { return p.AtAbout(); }},
      {"form", [](Program& p) { return p.ToForm(); }},
      {"picker", ToPicker},
      {"listing", ToListing},
      {"print job", ToPrintJob},
  };
  return screens;
}

TEST(TerminalFaults, SignalsInEveryScreenEndPromptlyWithTheTerminalRestored) {
  for (const Screen& screen : Screens()) {
    for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
      SCOPED_TRACE(std::string(screen.name) + ", signal " + std::to_string(sig));
      Program program({"--quiet", "--printer", "|sleep 30"});
      WriteLibrary(program.dir, "ART", 2);
      program.Start();
      ASSERT_TRUE(screen.reach(program)) << program.pty.Screen();
      program.pty.Signal(sig);
      const auto status = program.pty.WaitExit(3000);
      ASSERT_TRUE(status.has_value()) << "still running 3 s after the signal";
      EXPECT_EQ(program.pty.Stty(), program.sttyBefore);
    }
  }
}

TEST(TerminalFaults, ShrinkingTo40By10AndBackKeepsEveryScreen) {
  for (const Screen& screen : Screens()) {
    if (std::string(screen.name) == "print job") continue;  // held in a write, it draws nothing
    SCOPED_TRACE(screen.name);
    Program program({"--quiet"});
    WriteLibrary(program.dir, "ART", 2);
    program.Start();
    ASSERT_TRUE(screen.reach(program)) << program.pty.Screen();
    PtySession& pty = program.pty;
    if (std::string(screen.name) == "form") pty.Type("HALF TYPED");
    pty.Pump(300);
    const std::string before = pty.Screen();
    pty.Resize(10, 40);
    EXPECT_TRUE(pty.WaitForText("enlarge")) << pty.Screen();
    pty.Resize(25, 80);
    EXPECT_TRUE(pty.WaitFor([&] { return pty.Screen() == before; })) << "before:\n"
                                                                     << before << "after:\n"
                                                                     << pty.Screen();
    // Still taking keys: Esc leaves the picker, a key ends the listing or the about screen.
    if (std::string(screen.name) != "form") {
      pty.Type(std::string(screen.name) == "picker" ? "\x1b" : " ");
      EXPECT_TRUE(program.AtForm()) << pty.Screen();
    }
    const auto status = program.Quit();
    ASSERT_TRUE(status.has_value()) << pty.Screen();
    EXPECT_EQ(status->code, 0);
    EXPECT_EQ(pty.Stty(), program.sttyBefore);
  }
}

TEST(TerminalFaults, NoTerminalIsAClearErrorAndExitOne) {
  const std::string program = TESSIVO_PROGRAM;
  const struct {
    const char* label;
    std::vector<std::string> argv;
  } cases[] = {
      {"input from /dev/null", {program}},
      {"input closed", {"/bin/sh", "-c", "exec '" + program + "' <&-"}},
      {"input from a pipe", {"/bin/sh", "-c", "echo x | '" + program + "'"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ptyharness::CapturedRun run = ptyharness::RunWithoutTerminal(c.argv, 5000);
    ASSERT_TRUE(run.status.has_value()) << "no end within 5 s";
    EXPECT_FALSE(run.status->signalled);
    EXPECT_EQ(run.status->code, 1);
    EXPECT_NE(run.err.find("terminal"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST(TerminalFaults, OutputThatIsNoTerminalLeavesTheTerminalAlone) {
  testing_support::TempDir dir;
  PtySession pty;
  const std::string before = pty.Stty();
  pty.Start(
      {"/bin/sh", "-c", "exec '" + std::string(TESSIVO_PROGRAM) + "' >'" + (dir / "out") + "'"});
  const auto status = pty.WaitExit(5000);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code, 1);
  EXPECT_NE(pty.Output().find("terminal"), std::string::npos) << pty.Output();
  EXPECT_EQ(dir.ReadFile("out"), "");
  EXPECT_EQ(pty.Stty(), before);
}

namespace hangup {

// The program on a pseudo-terminal of the test's own, so that the terminal
// can be taken away (the master closed) while the program waits for a key.
struct Run {
  int master = -1;
  pid_t pid = -1;
};

Run StartOnOwnTerminal(const std::string& command) {
  Run run;
  int slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (::openpty(&run.master, &slave, nullptr, nullptr, &size) != 0) return run;
  run.pid = ::fork();
  if (run.pid == 0) {
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::dup2(slave, STDERR_FILENO);
    ::close(run.master);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(slave);
  return run;
}

// Reads what the program writes until text shows up in it.
bool WaitForOutput(int master, std::string_view text, int timeoutMs) {
  std::string seen;
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 20) > 0) {
      char buf[4096];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) return false;
      seen.append(buf, static_cast<std::size_t>(n));
      if (seen.find(text) != std::string::npos) return true;
    }
  }
  return false;
}

}  // namespace hangup

// A terminal that goes away under a program that ignores the hang-up
// (started with nohup, say) leaves it reading the end of its input: it
// must end, not wait for ever or spin on reads that fail.
TEST(TerminalFaults, TerminalGoneWhileHangUpIsIgnoredEndsWithoutSpinning) {
  testing_support::TempDir dir;
  hangup::Run run =
      hangup::StartOnOwnTerminal("trap '' HUP; exec '" + std::string(TESSIVO_PROGRAM) +
                                 "' --quiet --drive C='" + dir.path() + "' --printer /dev/null");
  ASSERT_GT(run.pid, 0);
  ASSERT_TRUE(hangup::WaitForOutput(run.master, "Version 1.0", 5000));
  // In the form, where the program waits for a key without limit.
  ASSERT_EQ(::write(run.master, " ", 1), 1);
  ASSERT_TRUE(hangup::WaitForOutput(run.master, "Library Name", 5000));
  ::close(run.master);
  int status = 0;
  rusage usage{};
  pid_t done = 0;
  for (int waited = 0; waited < 5000 && done == 0; waited += 20) {
    done = ::wait4(run.pid, &status, WNOHANG, &usage);
    if (done == 0) ::usleep(20000);
  }
  if (done == 0) {
    ::kill(run.pid, SIGKILL);
    ::waitpid(run.pid, &status, 0);
    FAIL() << "still running 5 s after its terminal went away";
  }
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  EXPECT_LT(cpu, 1.0) << "the program spun on its lost input";
}

}  // namespace
}  // namespace reliability
