// The built program for a printer loads no drawing library (cairo, X11 and
// what they bring), read from its own memory map while it prints; a
// preview is drawn by the drawing program it hands itself to.
#include <gtest/gtest.h>

#include <string>

#include "merge_fixture.h"

namespace merge_test {
namespace {

class MergeLibraries : public MergeTest {};

TEST_F(MergeLibraries, APrinterJobLoadsNoDrawingLibraryAndAPreviewStillDraws) {
  dir.WriteFile("list.csv", "Ann,1 Elm St,Salem\n");
  // The spooler command's parent is tessivo-merge itself, in the middle of
  // its job.
  const Outcome o = RunProgram({"--library", "LIB.SDR", "--picture", "1", "--printer",
                                "|cat > job.out; cat /proc/$PPID/maps > maps", "list.csv"},
                               dir.path());
  ASSERT_EQ(o.exit, 0) << o.err;
  const std::string maps = dir.ReadFile("maps");
  ASSERT_NE(maps.find("libunistring"), std::string::npos) << maps;  // the map is the merge's
  for (const char* library : {"libcairo", "libX11", "libxcb", "libpng", "libfreetype"})
    EXPECT_EQ(maps.find(library), std::string::npos) << library << " in\n" << maps;

  const Outcome drawn = RunProgram(
      {"--library", "LIB.SDR", "--picture", "1", "--prev", "labels.pdf", "list.csv"}, dir.path());
  EXPECT_EQ(drawn.exit, 0) << drawn.err;
  EXPECT_EQ(dir.ReadFile("labels.pdf").substr(0, 5), "%PDF-");
  const Outcome refused =
      RunProgram({"--library", "LIB.SDR", "--preview", "labels.txt", "list.csv"}, dir.path());
  EXPECT_EQ(refused.exit, 2);
  EXPECT_NE(refused.err.find("--preview draws a .pdf or a .png file"), std::string::npos)
      << refused.err;
}

}  // namespace
}  // namespace merge_test
