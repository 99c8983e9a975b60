// The CUPS filter as cupsd runs it, every part from the fuzzer: the title
// and copies, the job's options, the queue's PPD, and the job, given as a
// file or on standard input. Input: a flags byte, two 16-bit lengths (the
// options', the PPD's), the options, the PPD, the title up to its NUL, and
// the job's bytes, repeated 2^k times (k from the flags) up to 1 MiB: a few
// bytes stand for the long jobs whose cost must stay bounded by their
// labels, which the limits of scripts/fuzz turn into failures.
// Invariants: the filter ends with 0 or 1; every line it writes on standard
// error is a CUPS message line of its own (a known prefix, no control
// character, shorter than 1,024 bytes, ended by a newline), so nothing a
// client sends can make cupsd obey a line; exit 1 says why in an ERROR:
// line; exit 0 writes a whole PDF or, for a job that prints nothing, none.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "tools/cups_filter/filter.h"

namespace {

using fuzzing::Check;

constexpr std::size_t MaxJobBytes = 1024 * 1024;

// The PDF's first and last bytes only, so that memory is the filter's own.
class PdfEnds final : public std::streambuf {
 public:
  std::string head, tail;
  std::size_t bytes = 0;

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::string_view text(s, static_cast<std::size_t>(n));
    bytes += text.size();
    if (head.size() < 16) head.append(text.substr(0, 16 - head.size()));
    tail.append(text.substr(text.size() - std::min<std::size_t>(text.size(), 64)));
    if (tail.size() > 64) tail.erase(0, tail.size() - 64);
    return n;
  }
};

const fuzzing::ScratchDir& Scratch() { return fuzzing::ProcessScratch("cups-filter"); }

// The lines cupsd takes from a filter that a filter of ours may write.
bool KnownMessage(std::string_view line) {
  for (std::string_view prefix : {"INFO: tessivotopdf: ", "WARNING: tessivotopdf: ",
                                  "ERROR: tessivotopdf: ", "DEBUG: tessivotopdf: ", "PAGE: "})
    if (line.starts_with(prefix)) return true;
  return false;
}

void CheckMessages(std::string_view err, int code) {
  Check(err.empty() || err.back() == '\n', "a message line without its newline");
  bool error = false;
  for (std::size_t start = 0; start < err.size();) {
    const std::size_t end = err.find('\n', start);
    const std::string_view line = err.substr(start, end - start);
    Check(KnownMessage(line), "a line on standard error that is no message of the filter");
    Check(line.size() + 1 < 1024, "a message line of 1,024 bytes or more");
    for (const char c : line)
      Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f, "a control character in a message");
    error = error || line.starts_with("ERROR: ");
    start = end + 1;
  }
  if (code == 1) Check(error, "exit 1 without an ERROR: line");
  if (code == 0) Check(!error, "exit 0 after an ERROR: line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  // Flags: the job on standard input (bit 0), a PPD (bit 1), copies (bits
  // 2-3), k (bits 4-7).
  const std::uint8_t flags = data[0];
  std::size_t optionsSize = data[1] | static_cast<std::size_t>(data[2]) << 8;
  std::size_t ppdSize = data[3] | static_cast<std::size_t>(data[4]) << 8;
  std::string_view rest(reinterpret_cast<const char*>(data) + 5, size - 5);
  optionsSize = std::min(optionsSize, rest.size());
  const std::string options(rest.substr(0, optionsSize));
  rest.remove_prefix(optionsSize);
  ppdSize = std::min(ppdSize, rest.size());
  const std::string_view ppd = rest.substr(0, ppdSize);
  rest.remove_prefix(ppdSize);
  const std::size_t nul = rest.find('\0');
  const std::string title(rest.substr(0, nul));
  rest.remove_prefix(nul == std::string_view::npos ? rest.size() : nul + 1);
  std::string job(rest);
  if (!job.empty()) {
    const std::size_t times = std::size_t{1} << (flags >> 4);
    const std::size_t whole = std::min(MaxJobBytes, job.size() * times);
    job.reserve(whole);
    while (job.size() < whole) job.append(rest.substr(0, whole - job.size()));
  }

  cups_filter::FilterEnvironment environment;
  if (flags & 2) {
    Scratch().Write("queue.ppd", ppd);
    environment.ppd = Scratch() / "queue.ppd";
  }
  const char* const copies[] = {"1", "2", "0", "999999999999"};
  std::vector<std::string> args = {"7", "ann", title, copies[(flags >> 2) & 3], options};
  std::istringstream in{std::string()};
  if (flags & 1) {
    in.str(job);
  } else {
    Scratch().Write("job.prn", job);
    args.push_back(Scratch() / "job.prn");
  }

  PdfEnds pdf;
  std::ostream out(&pdf);
  std::ostringstream err;
  const int code = cups_filter::RunFilter(args, environment, in, out, err);
  Check(code == 0 || code == 1, "an exit code other than 0 and 1 for a job");
  CheckMessages(err.str(), code);
  if (code == 0 && pdf.bytes > 0) {
    Check(pdf.head.starts_with("%PDF-"), "exit 0 with output that is no PDF");
    Check(pdf.tail.find("%%EOF") != std::string::npos, "exit 0 with a PDF that is not whole");
  }
  return 0;
}
