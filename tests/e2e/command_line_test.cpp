// tessivo's command line as a shell runs it: what goes to standard output
// and standard error, and the exit code, all before the terminal is touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty_harness.h"

namespace {

const std::string Try = "Try 'tessivo --help' for more information.\n";

// Runs tessivo with args, its standard output sent to redirect when one is given.
ptyharness::CapturedRun RunTessivo(const std::vector<std::string>& args,
                                   const std::string& redirect) {
  std::vector<std::string> argv;
  if (redirect.empty()) {
    argv.push_back(TESSIVO_PROGRAM);
  } else {
    argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >" + redirect, TESSIVO_PROGRAM};
  }
  argv.insert(argv.end(), args.begin(), args.end());
  return ptyharness::RunWithoutTerminal(argv);
}

TEST(CommandLine, AnswersAndErrorsOnTheRightStreamWithTheRightCode) {
  const struct {
    std::vector<std::string> args;
    std::string redirect;  // of standard output
    int code;
    std::string outStart;  // "" : nothing at all
    std::string err;       // the whole of it, or its start when it ends in "..."
  } cases[] = {
      {{"--version"}, "", 0, "Tessivo 1.0\n", ""},
      {{"-V"}, "", 0, "Tessivo 1.0\n", ""},
      {{"-h"}, "", 0, "Usage: tessivo", ""},
      {{"--he"}, "", 2, "", "tessivo: option --he is ambiguous (--heap, --help)\n" + Try},
      {{"--colour"}, "", 2, "", "tessivo: unknown option --colour\n" + Try},
      {{"--mono", "-x"}, "", 2, "", "tessivo: unknown option -x\n" + Try},
      {{"--", "--help"},
       "",
       2,
       "",
       "tessivo: unexpected argument \"--help\" (Tessivo takes options only)\n" + Try},
      {{"--drive", "D=/no/such/folder"},
       "",
       2,
       "",
       "tessivo: --drive D=/no/such/folder: no such folder\n" + Try},
      // Output that cannot be written is a failure, said on standard error.
      {{"--help"}, "/dev/full", 1, "", "tessivo: the help text cannot be written..."},
      {{"--version"}, "/dev/full", 1, "", "tessivo: the version cannot be written..."},
      {{"--version"}, "&-", 1, "", "tessivo: the version cannot be written..."},
      // Without a terminal the program says so and stops.
      {{}, "", 1, "", "tessivo: ..."},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown + (c.redirect.empty() ? "" : ">" + c.redirect));
    const ptyharness::CapturedRun run = RunTessivo(c.args, c.redirect);
    ASSERT_TRUE(run.status);
    EXPECT_FALSE(run.status->signalled);
    EXPECT_EQ(run.status->code, c.code);
    if (c.outStart.empty()) {
      EXPECT_EQ(run.out, "");
    } else {
      EXPECT_TRUE(run.out.starts_with(c.outStart)) << run.out;
    }
    if (c.err.ends_with("...")) {
      EXPECT_TRUE(run.err.starts_with(c.err.substr(0, c.err.size() - 3))) << run.err;
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    } else {
      EXPECT_EQ(run.err, c.err);
    }
  }
}

// The five programs read their command lines alike: the same words for the
// same mistake, the same pointer to the help, and nothing a user typed
// reaching the terminal raw.
TEST(CommandLine, EveryProgramSaysTheSameMistakeInTheSameWords) {
  const struct {
    std::string name;
    std::string path;
  } programs[] = {
      {"tessivo", TESSIVO_PROGRAM},         {"tessivo-preview", PREVIEW_PROGRAM},
      {"tessivo-library", LIBRARY_PROGRAM}, {"tessivo-merge", MERGE_PROGRAM},
      {"tessivotopdf", FILTER_PROGRAM},
  };
  const struct {
    std::string arg;
    std::string said;
  } mistakes[] = {
      {"--bad\x1b[31mRED", "unknown option --bad\\x1B[31mRED"},
      {"--bad=\x9b", "unknown option --bad"},
      {"-\x07", "unknown option -\\x07"},
      {"--version=1", "option --version takes no value"},
      {"--help=\n", "option --help takes no value"},
  };
  for (const auto& p : programs) {
    for (const auto& m : mistakes) {
      SCOPED_TRACE(p.name + " " + m.arg);
      const ptyharness::CapturedRun run = ptyharness::RunWithoutTerminal({p.path, m.arg});
      ASSERT_TRUE(run.status);
      EXPECT_EQ(run.status->code, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err,
                p.name + ": " + m.said + "\nTry '" + p.name + " --help' for more information.\n");
    }
    SCOPED_TRACE(p.name + " --help");
    const ptyharness::CapturedRun help = ptyharness::RunWithoutTerminal({p.path, "--help"});
    ASSERT_TRUE(help.status);
    EXPECT_EQ(help.status->code, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: " + p.name + " ")) << help.out;
  }
}

}  // namespace
