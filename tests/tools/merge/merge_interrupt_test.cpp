// The merge ended while its job goes to a printer command that is slow to
// read, and a job written to --output that cannot be finished: nothing is
// printed or put in place half, and no process is left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "merge_fixture.h"

namespace merge_test {
namespace {

using namespace std::chrono_literals;

// The merge started in `folder` with standard error to `errFile`.
class Running {
 public:
  // `shell` is run before the merge (limits it sets, say).
  Running(const std::vector<std::string>& args, const std::string& folder,
          const std::string& errFile, const std::string& shell = "true") {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0666);
    std::vector<std::string> store = {"/bin/sh", "-c", "cd \"$0\" && " + shell + " && exec \"$@\"",
                                      folder, MERGE_PROGRAM};
    store.insert(store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(store.size() + 1);
    for (std::string& s : store) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn(&pid_, "/bin/sh", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Running() {
    if (pid_ > 0 && !Wait(0)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  void Signal(int sig) const { kill(pid_, sig); }
  // The exit code (128 + signal when signalled), once it ended within `ms`.
  std::optional<int> Wait(int ms) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (std::chrono::steady_clock::now() >= end) return std::nullopt;
      std::this_thread::sleep_for(10ms);
    }
  }

 private:
  pid_t pid_ = -1;
};

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds most) {
  for (auto end = std::chrono::steady_clock::now() + most; !done();) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

std::vector<pid_t> Pids(const std::string& file) {
  std::ifstream in(file);
  std::vector<pid_t> pids;
  for (pid_t p; in >> p;) pids.push_back(p);
  return pids;
}

bool Alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

class MergeInterrupt : public MergeTest {
 protected:
  MergeInterrupt() {
    std::string csv;
    for (int i = 0; i < 900; ++i) csv += "Name " + std::to_string(i) + ",1 Elm St,Salem\n";
    dir.WriteFile("list.csv", csv);
  }
  std::vector<std::string> ArgsTo(const std::string& target, const std::string& value) const {
    return {"--library", dir / "LIB.SDR", "--picture", "1", target, value, dir / "list.csv"};
  }
  // Takes the start of the job, then waits; notes "killed" when ended and
  // "eof" when it saw the end of its input (lp would submit then).
  std::string SlowSpooler() const {
    return "|trap 'echo killed >> " + (dir / "rec") + "; exit 1' TERM HUP INT; echo $$ > " +
           (dir / "pids") + "; head -c 1000 >/dev/null; sleep 1000 & echo $! >> " + (dir / "pids") +
           "; wait; cat >/dev/null; echo eof >> " + (dir / "rec");
  }
};

TEST_F(MergeInterrupt, ASignalEndsTheCommandBeforeItsInputCloses) {
  const struct {
    int sig;
    bool waitForStall;
  } cases[] = {{SIGINT, true}, {SIGTERM, false}, {SIGHUP, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(sigabbrev_np(c.sig));
    std::remove((dir / "rec").c_str());
    std::remove((dir / "pids").c_str());
    const std::string command = SlowSpooler();
    Running merge(ArgsTo("--printer", command), dir.path(), dir / "err");
    ASSERT_TRUE(WaitUntil([&] { return Pids(dir / "pids").size() == 2; }, 15s));
    if (c.waitForStall) {
      // A command that takes nothing for a while is named, and Ctrl-C still ends it all.
      ASSERT_TRUE(WaitUntil(
          [&] {
            return dir.ReadFile("err").find(
                       "tessivo-merge: waiting for the printer command \"" + command.substr(1) +
                       "\" to read (Ctrl-C ends the job)\n") != std::string::npos;
          },
          15s))
          << dir.ReadFile("err");
    }
    merge.Signal(c.sig);
    const std::optional<int> code = merge.Wait(10000);
    ASSERT_TRUE(code.has_value()) << "the merge did not end";
    EXPECT_EQ(*code, 3);
    EXPECT_EQ(dir.ReadFile("rec"), "killed\n") << "the command saw the end of its input";
    // A signalled process may take a moment to go on a loaded machine.
    for (const pid_t pid : Pids(dir / "pids"))
      EXPECT_TRUE(WaitUntil([&] { return !Alive(pid); }, 5s)) << pid << " is left";
    const std::string err = dir.ReadFile("err");
    EXPECT_NE(err.find("tessivo-merge: interrupted: "), std::string::npos) << err;
    EXPECT_NE(err.find(" of 900 labels were sent ("), std::string::npos) << err;
    EXPECT_NE(err.find("tessivo-merge: the printer command \"" + command.substr(1) +
                       "\" was ended before its input was closed, so it prints nothing\n"),
              std::string::npos)
        << err;
  }
}

TEST_F(MergeInterrupt, AWriteBlockedOnASlowPrinterIsInterrupted) {
  // A fifo whose reader takes nothing stands for a printer that is slow.
  const std::string fifo = dir / "slow";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  Running merge(ArgsTo("--printer", fifo), dir.path(), dir / "err");
  std::this_thread::sleep_for(300ms);
  merge.Signal(SIGINT);
  const std::optional<int> code = merge.Wait(3000);
  close(reader);
  ASSERT_TRUE(code.has_value()) << "a blocked write was not interrupted";
  EXPECT_EQ(*code, 3);
  EXPECT_NE(
      dir.ReadFile("err").find("tessivo-merge: the rest of the job was not sent to " + fifo + "\n"),
      std::string::npos)
      << dir.ReadFile("err");
}

// --output is written beside the file and renamed over it once whole: a job
// that cannot be finished (the file size limit here, a full disk for a
// user) leaves the old file as it was and no temporary beside it.
TEST_F(MergeInterrupt, AnOutputThatCannotBeFinishedLeavesTheOldFile) {
  dir.WriteFile("job.prn", "old contents");
  Running merge(ArgsTo("--output", dir / "job.prn"), dir.path(), dir / "err", "ulimit -f 200");
  const std::optional<int> code = merge.Wait(5000);
  ASSERT_TRUE(code.has_value());
  const std::string err = dir.ReadFile("err");
  EXPECT_EQ(*code, 3) << err;
  EXPECT_EQ(dir.ReadFile("job.prn"), "old contents");
  EXPECT_NE(err.find(dir / "job.prn" + ": cannot be written: File too large; it was left as it "
                                       "was\n"),
            std::string::npos)
      << err;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_FALSE(e.path().filename().string().starts_with(".job.prn")) << e.path();
}

}  // namespace
}  // namespace merge_test
