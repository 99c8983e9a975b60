// Where the job goes: the printer port as tessivo drives it, a file of its
// own, or nowhere in a dry run; and what a printer that fails is told.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "merge_fixture.h"
#include "tools/merge/merge.h"
#include "tools/preview/cli.h"

namespace merge_test {
namespace {

using testing_support::SameStream;

// Exit code 3 stands for a target that fails, such as a printer or an output file, as opposed to 2
// for bad input or options.
class MergeTargets : public MergeTest {
 protected:
  MergeTargets() {
    dir.WriteFile("list.csv", "Ann,1 Elm St,Salem\nBob,2 Oak Rd,Lynn\n");
    expected = ExpectedJob({{1, "Ann", "1 Elm St", "Salem"}, {1, "Bob", "2 Oak Rd", "Lynn"}});
  }
  // --library and --picture, then `extra`, then the list.
  std::vector<std::string> PrinterArgs(const std::vector<std::string>& extra) const {
    std::vector<std::string> args = {"--library", dir / "LIB.SDR", "--picture", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(dir / "list.csv");
    return args;
  }
  // A list long enough to fill any pipe.
  void LongList(int rows) {
    std::string csv;
    // The rows have no header and no count, so each one is an address with one label and `rows` is
    // also the label count in the messages. This replaces the list from the constructor.
    for (int i = 0; i < rows; ++i) csv += "Name " + std::to_string(i) + ",1 Elm St,Salem\n";
    dir.WriteFile("list.csv", csv);
  }
  // The job for the two addresses the constructor writes. It no longer matches once LongList has
  // replaced the list.
  std::string expected;
};

TEST_F(MergeTargets, APrinterFileIsAppendedToAndAnOutputFileReplaced) {
  dir.WriteFile("LPT1.PRN", "earlier job");
  dir.WriteFile("job.prn", "old contents");
  // A printer file stands for the port, where jobs follow one another, so the earlier bytes must
  // stay in front. An output file holds one job only.
  EXPECT_EQ(RunHere(PrinterArgs({"--printer", dir / "LPT1.PRN"})).exit, 0);
  EXPECT_TRUE(SameStream(dir.ReadFile("LPT1.PRN"), "earlier job" + expected));
  EXPECT_EQ(RunHere(PrinterArgs({"--output", dir / "job.prn"})).exit, 0);
  EXPECT_TRUE(SameStream(Job(), expected));
}

TEST_F(MergeTargets, ACommandGetsTheWholeJobInOneRun) {
  // Both files are opened for appending, so a command started once per label or per address would
  // leave several "run" lines rather than overwrite the evidence.
  const std::string command =
      "|cat >> '" + (dir / "spooled") + "'; echo run >> '" + (dir / "runs") + "'";
  const Outcome o = RunHere(PrinterArgs({"--printer", command}));
  EXPECT_EQ(o.exit, 0) << o.err;
  EXPECT_TRUE(SameStream(dir.ReadFile("spooled"), expected));
  EXPECT_EQ(dir.ReadFile("runs"), "run\n");
}

TEST_F(MergeTargets, APrinterThatIsNotReadyGetsNothing) {
  const Outcome o = RunHere(PrinterArgs({"--printer", "/dev/tessivo-no-such-printer"}));
  EXPECT_EQ(o.exit, 3);
  EXPECT_NE(o.err.find("the printer is not ready: off line or not there; nothing printed"),
            std::string::npos)
      << o.err;
  const Outcome folder = RunHere(PrinterArgs({"--printer", dir / "no-folder/LPT1.PRN"}));
  EXPECT_EQ(folder.exit, 3);
  // The missing folder must not be created on the way to reporting the failure.
  EXPECT_FALSE(std::filesystem::exists(dir / "no-folder"));
  const Outcome output = RunHere(PrinterArgs({"--output", dir / "no-folder/job.prn"}));
  EXPECT_EQ(output.exit, 3);
  EXPECT_NE(output.err.find("no-folder/job.prn: cannot be written"), std::string::npos)
      << output.err;
}

TEST_F(MergeTargets, APrinterThatFailsInTheMiddleIsToldWhatWasSent) {
  // The job has to be larger than a pipe can hold. A short one could fit into the pipe before
  // `head` leaves, and every label would then count as sent.
  LongList(1000);
  // The command takes a little and goes: the next writes find the pipe closed.
  const Outcome o = RunHere(PrinterArgs({"--printer", "|head -c 100 >/dev/null"}));
  EXPECT_EQ(o.exit, 3);
  EXPECT_NE(o.err.find("printer error: "), std::string::npos) << o.err;
  EXPECT_NE(o.err.find(" of 1000 labels were sent ("), std::string::npos) << o.err;
  // The number of labels sent is not fixed, as it depends on how much the pipe took, but it must
  // not claim the whole job.
  EXPECT_EQ(o.err.find("1000 of 1000"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("tessivo-merge: the printer command \"head -c 100 >/dev/null\" stopped "
                       "reading before the end of the job\n"),
            std::string::npos)
      << o.err;

  // Everything went into the command, which then failed.
  const Outcome late =
      RunHere(PrinterArgs({"--printer", "|cat >/dev/null; echo 'lp: no queue' >&2; exit 1"}));
  EXPECT_EQ(late.exit, 3);
  // Here all writes succeed, and the failure shows only in the command's exit status after its
  // input is closed. The wording therefore differs from the broken pipe above: all labels were
  // sent, yet the job was not finished. The command's own error text is quoted and the log that
  // keeps it is named.
  EXPECT_NE(late.err.find("printer error: all 1000 labels were sent, but the printer did not "
                          "finish the job\ntessivo-merge: the printer command \"cat >/dev/null; "
                          "echo 'lp: no queue' >&2; exit 1\" failed (exit status 1): lp: no "
                          "queue\ntessivo-merge: its messages are in " +
                          (dir / "LPT1.LOG") + "\n"),
            std::string::npos)
      << late.err;

  // One label is one.
  LongList(1);
  const Outcome one = RunHere(PrinterArgs({"--printer", "|cat >/dev/null; exit 1"}));
  EXPECT_NE(one.err.find("printer error: the 1 label was sent, but the printer did not finish "
                         "the job\n"),
            std::string::npos)
      << one.err;
}

TEST_F(MergeTargets, ADryRunChecksEverythingAndPrintsNothing) {
  // The list is read and counted as for a real job, but the printer file is not even created.
  const Outcome o = RunHere(PrinterArgs({"--dry-run", "--printer", dir / "LPT1.PRN"}));
  EXPECT_EQ(o.exit, 0) << o.err;
  EXPECT_EQ(o.err, "tessivo-merge: dry run: 2 addresses, 2 labels, 0 warnings; nothing printed\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "LPT1.PRN"));
  const Outcome command =
      RunHere(PrinterArgs({"-n", "--printer", "|echo ran > '" + (dir / "ran") + "'"}));
  // A command is not started in a dry run, since running it could already have an effect.
  EXPECT_EQ(command.exit, 0) << command.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "ran"));
  // The printer is still checked, so a dry run fails with 3 where the real run would. Short
  // options can be joined: -nq is -n with -q, which drops the summary.
  EXPECT_EQ(RunHere(PrinterArgs({"-n", "--printer", "/dev/tessivo-no-such-printer"})).exit, 3);
  EXPECT_EQ(RunHere(PrinterArgs({"-nq"})).err, "");
}

// The files of a preview in `folder` whose names start with `stem`, sorted.
std::vector<std::string> Drawn(const std::string& folder, const std::string& stem) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(stem)) names.push_back(name);
  }
  // A directory is listed in no set order, so the names are sorted before they are compared. The
  // order is by text, which would put job-10 before job-2; the cases here stay at three pages or
  // fewer.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(MergeTargets, APreviewIsWhatTessivoPreviewDrawsOfTheJob) {
  // Each job drawn by the merge and, from the job it prints, by
  // tessivo-preview with the same options: the same files, byte for byte.
  // 25 labels take three pages of the continuous paper, each a PNG of its
  // own at the full resolution.
  struct Job {
    int rows;
    std::vector<std::string> options;  // of both programs
    std::vector<std::string> files;
  };
  // A drawing of one page keeps the name it was given, and one of several pages gets a number
  // before the extension. A sheet of avery-5160 holds 30 labels, so 40 labels need two sheets.
  const Job jobs[] = {
      {2, {}, {"job.png"}},
      {25, {}, {"job-1.png", "job-2.png", "job-3.png"}},
      {2, {"--stock", "avery-5160"}, {"job.png"}},
      {40, {"--stock", "avery-5160"}, {"job-1.png", "job-2.png"}},
  };
  for (const Job& c : jobs) {
    // Gives each case folders of its own (2, 25, 2-stock, 40-stock), so pages left by one case
    // cannot be counted in another.
    const std::string name = std::to_string(c.rows) + (c.options.empty() ? "" : "-stock");
    SCOPED_TRACE(name);
    LongList(c.rows);
    const std::string merged = name + "-merge", previewed = name + "-preview";
    dir.MakeDir(merged);
    dir.MakeDir(previewed);
    // The job is printed first because tessivo-preview draws from the printed bytes. --output
    // replaces job.prn, so it holds this case's labels alone.
    const Outcome printed = RunHere(PrinterArgs({"--output", dir / "job.prn"}));
    ASSERT_EQ(printed.exit, 0) << printed.err;
    std::vector<std::string> args = {dir / "job.prn", "-o", dir / (previewed + "/job.png")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::ostringstream out, err;
    ASSERT_EQ(preview::RunPreview(args, out, err), 0) << err.str();

    std::vector<std::string> options = {"--preview", dir / (merged + "/job.png")};
    options.insert(options.end(), c.options.begin(), c.options.end());
    const Outcome o = RunHere(PrinterArgs(options));
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(o.err, "tessivo-merge: " + std::to_string(c.rows) + " addresses, " +
                         std::to_string(c.rows) + " labels, 0 warnings\n");
    EXPECT_EQ(Drawn(dir / previewed, "job"), c.files);
    EXPECT_EQ(Drawn(dir / merged, "job"), c.files);
    // The lists of files were already checked above; with a page missing, comparing contents would
    // only add noise.
    if (Drawn(dir / merged, "job") != c.files) continue;
    for (const std::string& file : c.files) {
      // Compared with == inside EXPECT_TRUE because EXPECT_EQ would write both PNG files into the
      // test's output when they differ.
      EXPECT_TRUE(dir.ReadFile(merged + "/" + file) == dir.ReadFile(previewed + "/" + file))
          << file;
    }
  }
}

// On a terminal the drawing shows how far it is, as the sending does, and
// takes its line away when it is done.
TEST_F(MergeTargets, APreviewShowsHowManyLabelsAreDrawn) {
  LongList(40);
  std::ostringstream out, err;
  // RunMerge is called directly so that its last argument can turn on the progress line a terminal
  // gets.
  ASSERT_EQ(merge::RunMerge(PrinterArgs({"--preview", dir / "job.pdf", "--stock", "avery-5160"}),
                            out, err, true),
            0)
      << err.str();
  // With 30 labels to a sheet, a count of 30 of 40 appears once the first sheet is full. The
  // carriage return lets each count overwrite the one before.
  EXPECT_NE(err.str().find("\rtessivo-merge: 30 of 40 labels drawn"), std::string::npos)
      << err.str();
  EXPECT_TRUE(err.str().ends_with("\rtessivo-merge: 40 addresses, 40 labels, 0 warnings\n"))
      << err.str();
}

TEST_F(MergeTargets, APreviewPrintsNothing) {
  // The extension is accepted in capitals as well.
  EXPECT_EQ(RunHere(PrinterArgs({"--preview", dir / "job.PDF"})).exit, 0);
  EXPECT_TRUE(dir.ReadFile("job.PDF").starts_with("%PDF"));
  EXPECT_FALSE(std::filesystem::exists(dir / "LPT1.PRN"));

  struct Case {
    // The strings behind each list live as long as `cases`, because the array is built in place
    // with braces. A Case copied out of it would not keep them alive.
    std::initializer_list<std::string> args;
    int exit;
    std::string message;
  };
  // The first five are mistakes in the options and exit with 2, including --stock without
  // --preview and --templates without --stock. The last has valid options but a folder that is not
  // there, so it is a failed target and exits with 3.
  const Case cases[] = {
      {{"--preview", dir / "job.txt"}, 2, "--preview draws a .pdf or a .png file"},
      {{"--preview", dir / "a.png", "--stock", "avery"}, 2, "--stock: there is no stock 'avery'"},
      {{"--stock", "avery-5160"}, 2, "--stock is the label stock of --preview"},
      {{"--templates", dir.path()}, 2, "--templates is where --stock is found"},
      {{"--preview", dir / "a.png", "--output", dir / "job.prn"}, 2, "give one"},
      {{"--preview", dir / "no-folder/a.png"}, 3, "no-folder/a.png: "},
  };
  for (const Case& c : cases) {
    const Outcome bad = RunHere(PrinterArgs(c.args));
    // The trace is set after the run because it shows the message the run produced.
    SCOPED_TRACE(bad.err);
    EXPECT_EQ(bad.exit, c.exit);
    EXPECT_NE(bad.err.find(c.message), std::string::npos);
  }
}

// A stock of the user's own templates, as tessivo-preview finds it: the
// built program hands --preview, --stock and --templates to its drawing
// program, which draws a page of the template's size for each label.
TEST_F(MergeTargets, APreviewTakesAStockFromATemplateFolder) {
  std::filesystem::create_directories(dir / "mine");
  // The layout is one label by one on a page of 2 by 1 inches. The stock is called by its brand
  // and part, with the blank and the slash turned into dashes: "Shop Co" and "T/1" give
  // shop-co-t-1, in any case of letters.
  dir.WriteFile("mine/tags.template",
                "<?xml version=\"1.0\"?>\n"
                "<Template brand=\"Shop Co\" part=\"T/1\" size=\"Other\" width=\"2in\" "
                "height=\"1in\" description=\"Tags\">\n"
                "  <Label-rectangle id=\"0\" width=\"2in\" height=\"1in\" round=\"0\">\n"
                "    <Layout nx=\"1\" ny=\"1\" x0=\"0\" y0=\"0\" dx=\"2in\" dy=\"1in\"/>\n"
                "  </Label-rectangle>\n"
                "</Template>\n");
  const Outcome drawn =
      RunProgram({"--library", "LIB.SDR", "--picture", "1", "--preview", "tags.pdf", "--stock",
                  "shop-co-T-1", "--templates", "mine", "list.csv"},
                 dir.path());
  ASSERT_EQ(drawn.exit, 0) << drawn.err;
  const std::string pdf = dir.ReadFile("tags.pdf");
  std::size_t pages = 0;
  // At 72 points to the inch the page is 144 by 72, and each page carries its size once in the
  // PDF. The search moves on by one byte after a match, or it would find the same page for ever.
  for (std::size_t at = 0; (at = pdf.find("/MediaBox [ 0 0 144 72 ]", at)) != std::string::npos;
       ++at)
    ++pages;
  EXPECT_EQ(pages, 2u);  // a label a page, one for each address

  const Outcome unknown =
      RunProgram({"--library", "LIB.SDR", "--picture", "1", "--preview", "x.pdf", "--stock",
                  "shop-co-t-2", "--templates", "mine", "list.csv"},
                 dir.path());
  EXPECT_EQ(unknown.exit, 2);
  EXPECT_NE(unknown.err.find("--stock: there is no stock 'shop-co-t-2'; the nearest are "
                             "shop-co-t-1"),
            std::string::npos)
      << unknown.err;
  // An unknown stock is refused before any file is made.
  EXPECT_FALSE(std::filesystem::exists(dir / "x.pdf"));
}

// The built program: standard input, the default printer in the current
// folder, and the exit codes as a shell sees them.
TEST_F(MergeTargets, TheProgramReadsStandardInputAndPrintsToLpt1InTheCurrentFolder) {
  // The "-" stands for the list on standard input, which the last argument connects to list.csv.
  // No target is given, so the job goes to LPT1.PRN in the folder the program runs in.
  const Outcome o =
      RunProgram({"--library", "lib.sdr", "--picture", "1", "-"}, dir.path(), dir / "list.csv");
  EXPECT_EQ(o.exit, 0) << o.err;
  EXPECT_TRUE(SameStream(dir.ReadFile("LPT1.PRN"), expected));
  EXPECT_EQ(o.err, "tessivo-merge: 2 addresses, 2 labels, 0 warnings\n");
  // Standard output stays empty, as the summary goes to standard error.
  EXPECT_EQ(o.out, "");
}

TEST_F(MergeTargets, EveryExitCodeOfTheProgram) {
  // The street has 26 characters, too many for its line on the label, which is a warning and not
  // an error.
  dir.WriteFile("long.csv", "Ann,A street name far too long,Salem\n");
  struct Case {
    std::vector<std::string> args;
    int exit;
  };
  const std::vector<std::string> base = {"--library", "LIB.SDR", "-p", "1", "-o", "job.prn"};
  // Works on a copy of `base`, so the arguments of one case do not pile up in the next.
  const auto with = [&](std::initializer_list<std::string> more) {
    std::vector<std::string> args = base;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  // The same long street gives 1 on its own and 2 under --strict, which turns warnings into
  // errors. An unknown option and a missing list also give 2, and a printer that is not there
  // gives 3.
  const Case cases[] = {
      {with({"list.csv"}), 0},
      {with({"long.csv"}), 1},
      {with({"--strict", "long.csv"}), 2},
      {with({"--no-such-option", "list.csv"}), 2},
      {with({"missing.csv"}), 2},
      {{"--library", "LIB.SDR", "-p", "1", "--printer", "/dev/tessivo-no-such-printer", "list.csv"},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(RunProgram(c.args, dir.path()).exit, c.exit);
  }
}

}  // namespace
}  // namespace merge_test
