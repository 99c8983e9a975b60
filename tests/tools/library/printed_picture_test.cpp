// A picture made from an image by tessivo-library and printed by the real
// tessivo in a pseudo-terminal: the printer stream carries the image's dots.
#include <gtest/gtest.h>

#include <filesystem>

#include "library_fixtures.h"
#include "pty_harness.h"
#include "support/label_stream.h"

namespace {

using namespace library_fixtures;
namespace fs = std::filesystem;

const std::string Enter = "\r", F10 = "\x1b[21~";

// A frame, a diagonal and a filled disc: no two bands alike, and a
// picture turned or shifted by a dot would not match.
bool Pattern(int x, int y) {
  const int dx = x - 60, dy = y - 26;
  return x == 0 || y == 0 || x == 87 || y == 51 || x == y || dx * dx + dy * dy * 3 < 300;
}

std::string ReadText(const fs::path& p) {
  const Bytes b = ReadBytes(p);
  return std::string(b.begin(), b.end());
}

TEST(PrintedPicture, AnAddedPictureIsPrintedDotForDotByTessivo) {
  testing_support::TempDir dir;
  // RGBA: the pattern in opaque black, the rest transparent.
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < 52; ++y)
    for (int x = 0; x < 88; ++x) {
      const std::uint8_t alpha = Pattern(x, y) ? 255 : 0;
      rgba.insert(rgba.end(), {0, 0, 0, alpha});
    }
  WriteBytes(dir / "logo.png", MakePng(88, 52, PNG_FORMAT_RGBA, rgba.data()));
  const std::string out = dir / "tool.out";
  const Process made = RunTool({"new", dir / "CLUB.SDR"}, out);
  ASSERT_EQ(made.code, 0) << made.err;
  const Process added = RunTool({"add", dir / "CLUB.SDR", dir / "logo.png", "club logo"}, out);
  ASSERT_EQ(added.code, 0) << added.err;

  ptyharness::PtyOptions options;
  options.workDir = dir.path();
  ptyharness::PtySession session(options);
  session.Start({TESSIVO_PROGRAM, "--printer", "LPT1.PRN", "--quiet"});
  ASSERT_TRUE(session.WaitForText("T E S S I V O")) << session.Screen();
  session.Settle();
  session.Type("x");
  ASSERT_TRUE(session.WaitForText("Enter Graphic Library Name")) << session.Screen();
  session.Settle();
  for (const char* field : {"club.sdr", "1", "1", "Ann Smith", "1 Elm Street"}) {
    session.Type(std::string(field) + Enter);
    session.Pump(30);
  }
  session.Type("Salem, OR 97301" + Enter);
  ASSERT_TRUE(session.WaitForText("Save Address Before Printing?")) << session.Screen();
  session.Type("n");
  const fs::path printer = dir / "LPT1.PRN";
  ASSERT_TRUE(session.WaitFor([&] {
    return fs::exists(printer) && ReadText(printer).ends_with(
                                      "\x1b"
                                      "2");
  })) << session.Screen();

  testing_support::DotRows rows(52, std::string(88, '.'));
  for (int y = 0; y < 52; ++y)
    for (int x = 0; x < 88; ++x)
      if (Pattern(x, y)) rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#';
  const std::string expected = testing_support::ExpectedJob(testing_support::ExpectedLabel(
      rows, testing_support::AddressBeside("Ann Smith", "1 Elm Street", "Salem, OR 97301")));
  EXPECT_TRUE(testing_support::SameStream(ReadText(printer), expected));

  session.Type(F10);
  const auto status = session.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0);
}

}  // namespace
