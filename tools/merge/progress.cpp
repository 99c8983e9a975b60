/*
 * Redraws one line in place by a carriage return, no more often than the clock allows, and blanks
 * it out at the end.
 */
#include "tools/merge/progress.h"

#include <string>

namespace merge {

namespace {

constexpr auto Interval = std::chrono::milliseconds(100);

}  // namespace

Progress::Progress(std::ostream& err, bool enabled, std::uint64_t total, Clock clock,
                   const char* done)
    : err_(err), enabled_(enabled), total_(total), clock_(std::move(clock)), done_(done) {}

void Progress::Update(std::uint64_t sent) {
  if (!enabled_) return;
  const auto now = clock_();
  // The first call draws at once; one 40 ms after a drawing is dropped.
  if (shown_ && now - last_ < Interval) return;
  last_ = now;
  shown_ = true;
  const std::string line = "tessivo-merge: " + std::to_string(sent) + " of " +
                           std::to_string(total_) + " labels " + done_;
  width_ = std::max(width_, line.size());
  err_ << '\r' << line << std::flush;
}

void Progress::Finish() {
  if (!enabled_ || !shown_) return;
  // A carriage return erases nothing, so blanks cover the widest line drawn.
  err_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
  shown_ = false;
}

}  // namespace merge
