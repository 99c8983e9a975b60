// The command line as getopt_long reads it, and the progress line a
// terminal shows.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "merge_fixture.h"
#include "tools/merge/progress.h"

namespace merge_test {
namespace {

// Standard output is compared only by its start, so an empty `out` matches whatever was written
// there, while standard error must match to the last byte. The message table thus pins the full
// wording, with the closing hint that usage errors share.
TEST(MergeCommandLine, HelpVersionAndBadOptions) {
  const std::string tryHelp = "Try 'tessivo-merge --help' for more information.\n";
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string out;  // its start
    std::string err;
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: tessivo-merge --library NAME.SDR", ""},
      {{"-h", "--no-such-option"}, 0, "Usage: ", ""},
      {{"--version"}, 0, "tessivo-merge " TESSIVO_VERSION "\n", ""},
      {{"--no-such-option"}, 2, "", "tessivo-merge: unknown option --no-such-option\n" + tryHelp},
      {{"--p", "1"},
       2,
       "",
       "tessivo-merge: option --p is ambiguous (--picture, --printer, --preview)\n" + tryHelp},
      {{"-x"}, 2, "", "tessivo-merge: unknown option -x\n" + tryHelp},
      {{"--library"}, 2, "", "tessivo-merge: option --library needs a value\n" + tryHelp},
      {{"--count", "1000", "a.csv"},
       2,
       "",
       "tessivo-merge: --count needs a number from 1 to 999, not \"1000\"\n" + tryHelp},
      {{"--printer", "|", "--library", "L.SDR", "a.csv"},
       2,
       "",
       "tessivo-merge: --printer |COMMAND needs a command after the |\n" + tryHelp},
      {{"--library", "L.SDR"},
       2,
       "",
       "tessivo-merge: no addresses given: name CSV or .ADD files, or - for standard input\n" +
           tryHelp},
      {{"--library", "L.SDR", "-", "-"},
       2,
       "",
       "tessivo-merge: standard input can be read only once\n" + tryHelp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const Outcome o = RunHere(c.args);
    EXPECT_EQ(o.exit, c.exit);
    EXPECT_TRUE(o.out.starts_with(c.out)) << o.out;
    EXPECT_EQ(o.err, c.err);
  }
}

TEST(MergeProgress, RedrawsAtMostTenTimesASecondAndLeavesNoLine) {
  using namespace std::chrono_literals;
  // The progress object reads this variable through the lambda's reference, so adding to it moves
  // the clock without waiting.
  std::chrono::steady_clock::time_point now{};
  std::ostringstream err;
  merge::Progress progress(err, true, 5, [&] { return now; });
  progress.Update(1);
  now += 60ms;
  progress.Update(2);  // too soon after the first
  now += 40ms;
  progress.Update(3);
  // Time is measured from the last line drawn, not from the last call: label 1 is drawn at 0 ms,
  // label 2 at 60 ms is dropped, label 3 at 100 ms is drawn, and label 4 at 199 ms comes 99 ms
  // later and is dropped.
  now += 99ms;
  progress.Update(4);
  progress.Finish();
  const std::string line1 = "tessivo-merge: 1 of 5 labels sent";
  const std::string line3 = "tessivo-merge: 3 of 5 labels sent";
  // Finish blanks the line with as many spaces as it had characters. Both lines are equally long,
  // so the size of the first serves.
  EXPECT_EQ(err.str(), "\r" + line1 + "\r" + line3 + "\r" + std::string(line1.size(), ' ') + "\r");

  std::ostringstream quiet;
  // With the flag false even Finish writes nothing, not a lone carriage return.
  merge::Progress off(quiet, false, 5);
  off.Update(1);
  off.Finish();
  EXPECT_EQ(quiet.str(), "");
}

}  // namespace
}  // namespace merge_test
