// The progress line on a terminal: labels sent of the total, redrawn at
// most ten times a second so a fast job is not slowed by its own display.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>

namespace merge {

class Progress {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // Disabled: nothing is ever written. `done` says what happens to the
  // labels counted ("sent", "drawn").
  Progress(std::ostream& err, bool enabled, std::uint64_t total,
           Clock clock = std::chrono::steady_clock::now, const char* done = "sent");

  void Update(std::uint64_t sent);
  // Removes the line, so the summary stands alone.
  void Finish();

 private:
  std::ostream& err_;
  bool enabled_;
  std::uint64_t total_;
  Clock clock_;
  const char* done_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point last_{};
  std::size_t width_ = 0;
};

}  // namespace merge
