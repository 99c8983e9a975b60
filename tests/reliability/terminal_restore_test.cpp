// The terminal is given back for good: once restored, no handler of the
// screen library is left that could take it back (a stop that arrives just
// after F10 must find it cooked and on the user's own screen).
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "program_session.h"

namespace reliability {
namespace {

TEST(TerminalRestore, AStopJustAfterF10LeavesTheTerminalCookedOnTheMainScreen) {
  // The race is narrow: it is run often enough to be met.
  constexpr int Runs = 12;
  for (int run = 0; run < Runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    Program program({"--quiet"});
    ptyharness::PtySession& pty = program.pty;
    program.Start();  // its own session: a stop is not carried out there
    ASSERT_TRUE(program.ToForm()) << pty.Screen();
    pty.Settle();
    pty.Type(seq::F10);
    pty.Signal(SIGTSTP);
    const auto status = pty.WaitExit();
    ASSERT_TRUE(status) << pty.Screen();
    EXPECT_FALSE(status->signalled);
    EXPECT_EQ(status->code, 0);
    EXPECT_EQ(pty.Stty(), program.sttyBefore);
    const std::string& out = pty.Output();
    EXPECT_GT(out.rfind("\x1b[?1049l"), out.rfind("\x1b[?1049h")) << "left on the alternate screen";
    EXPECT_NE(out.rfind("\x1b[?1049l"), std::string::npos);
  }
}

}  // namespace
}  // namespace reliability
