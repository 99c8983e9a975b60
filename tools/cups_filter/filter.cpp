#include "tools/cups_filter/filter.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "printing/printer_stream.h"
#include "tools/cups_filter/job_options.h"
#include "tools/cups_filter/page_size_names.h"

namespace cups_filter {

namespace {

constexpr const char* kUsage = "Usage: tessivotopdf job-id user title copies options [file]";

std::optional<std::vector<std::uint8_t>> ReadAll(std::istream& in) {
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

int RunFilter(std::span<const std::string> args, const FilterEnvironment& environment,
              std::istream& in, std::ostream& out, std::ostream& err) {
  if (args.size() != 5 && args.size() != 6) {
    err << kUsage << "\n";
    return exit_code::Failed;
  }
  std::optional<std::vector<std::uint8_t>> job;
  if (args.size() == 6) {
    std::ifstream file(args[5], std::ios::binary);
    if (!file) {
      err << "ERROR: tessivotopdf: cannot open the job file " << args[5] << "\n";
      return exit_code::Failed;
    }
    job = ReadAll(file);
  } else {
    job = ReadAll(in);
  }
  if (!job) {
    err << "ERROR: tessivotopdf: cannot read the job\n";
    return exit_code::Failed;
  }
  (void)environment;
  (void)out;
  return exit_code::Converted;
}

}  // namespace cups_filter
