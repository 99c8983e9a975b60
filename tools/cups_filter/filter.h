// tessivotopdf as CUPS runs it: job-id user title copies options [file];
// the PDF on standard output, "INFO:", "WARNING:" and "ERROR:" lines on
// standard error for the job's log and state.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <span>
#include <string>

namespace cups_filter {

namespace exit_code {
// Usage: a command line CUPS never gives (by hand, say).
inline constexpr int Converted = 0, Failed = 1, Usage = 2;
}  // namespace exit_code

struct FilterEnvironment {
  std::optional<std::string> ppd;  // the queue's PPD file (environment variable PPD)
};

// `args` without the program name; `in` is read when no file is named.
// -h/--help or -V/--version alone print to `out`: CUPS always gives five or
// six arguments, so a single option cannot be mistaken for a job (whose
// title may begin with a dash, which is why nothing else is read as one).
int RunFilter(std::span<const std::string> args, const FilterEnvironment& environment,
              std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace cups_filter
