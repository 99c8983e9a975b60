// scripts/make-pictures makes the README's pictures from the real programs:
// the form with the label typed in, and the sheet of the job it printed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace {

struct PngSize {
  std::uint32_t width = 0, height = 0;
  friend bool operator==(const PngSize&, const PngSize&) = default;
};

// From the header of a PNG; zero when it is none.
PngSize SizeOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string head(24, '\0');
  in.read(head.data(), 24);
  if (in.gcount() != 24 || !head.starts_with("\x89PNG\r\n\x1a\n") || head.substr(12, 4) != "IHDR")
    return {};
  const auto word = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(head[at + i]);
    return v;
  };
  return {word(16), word(20)};
}

TEST(MakePictures, TheFormAndTheSheetComeFromTheRealPrograms) {
  testing_support::TempDir dir;
  const std::string command = "BUILD_DIR='" TESSIVO_BINARY_DIR "' bash '" TESSIVO_SOURCE_DIR
                              "/scripts/make-pictures' '" +
                              dir.path() + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // 80 x 25 cells of 10 x 20 pixels; a Letter sheet at 60 dots per inch.
  EXPECT_EQ(SizeOf(dir / "form.png"), (PngSize{800, 500}));
  EXPECT_EQ(SizeOf(dir / "sheet.png"), (PngSize{510, 660}));
}

}  // namespace
