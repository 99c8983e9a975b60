// A signal that ends the program in the middle of a replacement leaves
// neither the half-written temporary file nor a damaged old file.
#include "platform/dos/temp_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "platform/terminal/terminal_signals.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

TEST(TempFiles, AnEndingSignalRemovesTheReplacementsBeingWritten) {
  for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(sig);
    testing_support::TempDir dir;
    dir.WriteFile("HOME.ADD", "old");
    dir.WriteFile(".tessivo-abc123", "half");
    dir.WriteFile(".tessivo-done", "renamed away before the signal");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      RegisterTempFile(dir / ".tessivo-abc123");
      RegisterTempFile(dir / ".tessivo-done");
      ForgetTempFile(dir / ".tessivo-done");
      termios unused{};
      ArmTerminalSignals("", unused);
      ::raise(sig);
      ::_exit(99);  // not reached: the signal ends the program
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 99);
    EXPECT_FALSE(std::filesystem::exists(dir / ".tessivo-abc123"));
    EXPECT_TRUE(std::filesystem::exists(dir / ".tessivo-done"));
    EXPECT_EQ(dir.ReadFile("HOME.ADD"), "old");
  }
}

}  // namespace
}  // namespace platform
