// The cursor under tmux itself, whose terminal types (tmux-256color,
// screen) show a hidden cursor only through their own "normal" string:
// after every shape request the program makes, tmux must report its cursor
// as shown, at the program's place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs a program and gives what it wrote to standard output; nothing when
// it could not be run or failed.
std::optional<std::string> Output(const std::vector<std::string>& argv) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; rc == 0 && (n = read(pipeFds[0], buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  if (rc != 0) return std::nullopt;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

// A tmux server of its own (its own socket and configuration) running the
// probe in an 80 x 25 window under the given terminal type.
class TmuxProbe {
 public:
  explicit TmuxProbe(const std::string& term) {
    // Under /tmp, not $TMPDIR: the socket's path must stay short.
    char templ[] = "/tmp/tessivo-tmux-XXXXXX";
    if (mkdtemp(templ) == nullptr) return;
    dir_ = templ;
    std::ofstream(dir_ + "/tmux.conf")
        << "set -g default-terminal " << term << "\nset -g status off\n";
    started_ = Tmux({"-f", dir_ + "/tmux.conf", "new-session", "-d", "-x", "80", "-y", "25", "-e",
                     "LC_ALL=C.UTF-8", TERMINAL_PROBE})
                   .has_value();
  }
  ~TmuxProbe() {
    if (started_) Tmux({"kill-server"});
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  bool Started() const { return started_; }

  std::optional<std::string> Tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"tmux", "-S", dir_ + "/socket"});
    return Output(args);
  }
  std::string Display(const std::string& format) {
    std::string out = Tmux({"display-message", "-p", format}).value_or("");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // Waits until holds() is true of the pane, for at most two seconds.
  template <class F>
  bool WaitFor(F&& holds) {
    for (int i = 0; i < 100; ++i) {
      if (holds()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  std::string Row(int y) {
    const std::string at = std::to_string(y - 1);
    return Tmux({"capture-pane", "-p", "-S", at, "-E", at}).value_or("");
  }
  // Types one key and waits for the probe's echo of it on row 24.
  bool Press(const std::string& key) {
    Tmux({"send-keys", "-l", key});
    std::string echo(1, '#');
    echo += std::to_string(++count_);
    echo += ' ';
    echo += std::to_string(static_cast<unsigned char>(key[0]));
    return WaitFor([&] { return Row(24).starts_with(echo); });
  }
  // "1 20,18": shown at column 20, row 18 (1-based); "0" when hidden.
  std::string CursorState() {
    const std::string s = Display("#{cursor_flag} #{e|+:#{cursor_x},1},#{e|+:#{cursor_y},1}");
    return s.starts_with("0") ? "0" : s;
  }

 private:
  std::string dir_;
  bool started_ = false;
  int count_ = 0;
};

TEST(TmuxCursor, EveryShapeRequestLeavesTheCursorShown) {
  if (!Output({"tmux", "-V"})) GTEST_SKIP() << "tmux is not installed";
  struct Step {
    const char* key;  // o hides, B asks for a block, L for an underline
    const char* state;
  };
  const Step steps[] = {
      {"o", "0"},       {"B", "1 20,18"}, {"o", "0"},       {"L", "1 20,18"},
      {"B", "1 20,18"}, {"L", "1 20,18"}, {"c", "1 21,19"},
  };
  for (const char* term : {"tmux-256color", "screen"}) {
    SCOPED_TRACE(std::string("TERM=") + term);
    TmuxProbe tmux(term);
    ASSERT_TRUE(tmux.Started());
    ASSERT_TRUE(tmux.WaitFor([&] {
      return tmux.Row(1).find("TERMINAL PROBE") != std::string::npos;
    })) << tmux.Row(1);
    ASSERT_TRUE(tmux.WaitFor([&] { return tmux.CursorState() == "1 20,18"; }))
        << "at the start: " << tmux.CursorState();
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string("after ") + step.key);
      ASSERT_TRUE(tmux.Press(step.key)) << tmux.Row(24);
      // A frame is one write; tmux has taken all of it once the echo shows,
      // but a wrong state is given a moment to prove lasting.
      EXPECT_TRUE(tmux.WaitFor([&] { return tmux.CursorState() == step.state; }))
          << "cursor " << tmux.CursorState() << ", wanted " << step.state;
    }
  }
}

}  // namespace
