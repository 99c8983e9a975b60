// One way to read a command line for every program: getopt_long underneath,
// the same words for the same mistakes, and what the user typed echoed with
// its control characters escaped.
#pragma once

#include <getopt.h>

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace printing::cli {

// A program's options as getopt_long takes them.
struct Grammar {
  std::string_view program;  // argv[0] for getopt_long, and the messages' name
  // getopt_long's short options. Without a leading ':' (the parser adds it);
  // a leading '+' ends the options at the first word that is not one.
  std::string_view shortOptions;
  std::span<const option> longOptions;  // ends with an all-zero entry
};

// What a program's handler makes of one option: go on, stop reading (as
// --help does in some programs), or refuse it with a one-line message.
class Verdict {
 public:
  Verdict() = default;
  // A handler returns its message, built with BadValue or on its own.
  Verdict(std::string error) : error_(std::move(error)) {}  // NOLINT(google-explicit-constructor)
  static Verdict Stop() {
    Verdict v;
    v.stop_ = true;
    return v;
  }
  bool stop() const { return stop_; }
  const std::string& error() const { return error_; }

 private:
  bool stop_ = false;
  std::string error_;
};

// Called for each option found: its getopt_long value (the letter, or the
// long option's val) and its argument, or nullptr when it takes none.
using Handler = std::function<Verdict(int id, const char* value)>;

struct Parsed {
  // The words that are not options, in order (with "+", all the words from
  // the first of them on).
  std::vector<std::string> operands;
  // One line without the program's name; empty when the line was read.
  std::string error;
  bool stopped = false;  // a handler said Stop; operands are not collected
};

// Reads `args` (without the program's name). Starts getopt_long afresh, so a
// process may read several command lines; not for use by two threads at once.
Parsed Parse(const Grammar& grammar, std::span<const std::string> args, const Handler& handler);
Parsed Parse(const Grammar& grammar, std::span<const std::string_view> args,
             const Handler& handler);

// The message for a value an option cannot take:
//   --NAME needs WHAT, not "VALUE"
std::string BadValue(std::string_view option, std::string_view needs, std::string_view value);

// A typed word for a message: in double quotes, control characters escaped.
std::string Quoted(std::string_view word);

// What a program writes to standard error for a bad command line:
//   PROG: MESSAGE
//   Try 'PROG --help' for more information.
std::string UsageError(std::string_view program, std::string_view message);

}  // namespace printing::cli
