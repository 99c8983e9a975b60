// The filter's messages to CUPS: "INFO:", "WARNING:" and "ERROR:" lines on
// standard error, which cupsd reads as the job's log and the printer's state.
// cupsd also obeys "ATTR:", "PPD:", "STATE:" and other lines there, and cuts
// a long line into pieces it reads as lines of their own; so no client text
// (job options, the title, the job's bytes) may end a line or make one long.
#pragma once

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "printing/text/shown_text.h"

namespace cups_filter {

// The most bytes of one message line, its newline included: well under the
// 2047 at which cupsd cuts, and under PIPE_BUF, so that one write(2) puts the
// whole line into the pipe between the lines of other filters of the job.
inline constexpr std::size_t MessageLineBytes = 1023;

// A client value as the messages show it: quoted, escaped, at most 64
// characters (see printing::QuotedValue). Every value from the job, its
// options or its title goes into a message through this.
inline std::string Quoted(std::string_view value) { return printing::QuotedValue(value); }

// "LEVEL: tessivotopdf: TEXT\n". A text that still holds a control character
// (a value not given through Quoted) is escaped whole; a line longer than
// MessageLineBytes is cut and ends in "...".
std::string MessageLine(std::string_view level, std::string_view text);

// CUPS shows the last INFO: line as the printer's state and logs the rest.
// Each message goes to `err` as one write of its whole line.
struct Messages {
  std::ostream& err;
  void Info(std::string_view text) { Write("INFO", text); }
  void Warning(std::string_view text) { Write("WARNING", text); }
  void Error(std::string_view text) { Write("ERROR", text); }
  void Write(std::string_view level, std::string_view text);
};

// An output buffer for a file descriptor (the filter's standard error) that
// sends each complete line with one write(2), and what is left at a flush
// or at the end the same way. Lines are kept whole however a caller puts
// them together.
class LineWriteBuffer final : public std::streambuf {
 public:
  explicit LineWriteBuffer(int fd) : fd_(fd) {}
  ~LineWriteBuffer() override { sync(); }
  LineWriteBuffer(const LineWriteBuffer&) = delete;
  LineWriteBuffer& operator=(const LineWriteBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool Send();
  int fd_;
  std::string pending_;
  bool failed_ = false;
};

}  // namespace cups_filter
