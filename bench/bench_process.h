// Programs started as a shell starts them, timed from outside: the wall
// time from the start to the end of the child, and its peak memory.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace bench {

struct ProcessRun {
  double seconds = 0;
  long peakKiB = 0;  // the child's largest resident set, from wait4
  int exit = -1;     // its exit status; -1 when it did not start or was killed
};

// Runs `args` (args[0] looked up on PATH when it holds no slash) with its
// standard output to the file `out` (made or emptied) and its standard
// error to `err`, or the bench's own when `err` is empty; in `env`, or the
// bench's environment when it is null.
ProcessRun RunProcess(std::vector<std::string> args, const std::string& out = "/dev/null",
                      const std::string& err = "", char* const* env = nullptr);

// The median time and the largest peak of `times` calls of `run`, each a
// ProcessRun; the exit status is the first that is not 0, else 0.
template <typename F>
ProcessRun Median(int times, F run) {
  std::vector<double> seconds;
  ProcessRun result{.exit = 0};
  for (int i = 0; i < times; ++i) {
    const ProcessRun r = run();
    seconds.push_back(r.seconds);
    result.peakKiB = std::max(result.peakKiB, r.peakKiB);
    if (result.exit == 0) result.exit = r.exit;
  }
  std::sort(seconds.begin(), seconds.end());
  if (!seconds.empty()) result.seconds = seconds[seconds.size() / 2];
  return result;
}

}  // namespace bench
