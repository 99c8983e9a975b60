#include "bench/bench_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace bench {

ProcessRun RunProcess(std::vector<std::string> args, const std::string& out, const std::string& err,
                      char* const* env) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ProcessRun run;
  const auto start = std::chrono::steady_clock::now();
  // fork, not posix_spawn: a child that shares this process's memory until
  // its exec (as posix_spawn's does) takes this process's peak resident set
  // as the start of its own, and the bench's jobs, made and let go, would
  // count in the program's peak. A forked child starts from what this
  // process holds now.
  const pid_t pid = ::fork();
  if (pid < 0) return run;
  if (pid == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (o < 0 || ::dup2(o, STDOUT_FILENO) < 0) ::_exit(127);
    if (!err.empty()) {
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (e < 0 || ::dup2(e, STDERR_FILENO) < 0) ::_exit(127);
    }
    ::execvpe(argv[0], argv.data(), env != nullptr ? env : environ);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakKiB = usage.ru_maxrss;
  run.exit = WIFEXITED(status) && WEXITSTATUS(status) != 127 ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace bench
