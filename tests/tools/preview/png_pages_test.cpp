// PNG pages as they were before they were packed on several cores, grey,
// drawn as ink alone when black on white, and waiting as their different
// rows: the fixtures are what tessivo-preview wrote for the same jobs
// before, and each page decodes to the same pixels (the continuous paper's
// to their luminance, as it is now grey). The jobs: twelve labels alike,
// twelve that differ (a numbered street), and twelve different lines of
// text printed over a picture of scattered dots, where ink falls on ink.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "printing/pages/page_output.h"
#include "readback.h"
#include "support/preview_fixtures.h"
#include "tools/preview/cli.h"

namespace preview_test {
namespace {

namespace fs = std::filesystem;

const fs::path Fixtures = fs::path(TESSIVO_SOURCE_DIR) / "tests" / "tools" / "preview" / "fixtures";

// The PNG's colour type: 0 grey, 2 RGB.
int ColourType(const fs::path& png) {
  std::ifstream in(png, std::ios::binary);
  std::string head(26, '\0');
  in.read(head.data(), 26);
  return static_cast<unsigned char>(head[25]);
}

// The grey written for a colour, as a colour of three like channels.
std::uint32_t GreyOf(std::uint32_t rgb) {
  const std::uint32_t y = printing::Luminance(rgb);
  return (y << 16) | (y << 8) | y;
}

TEST(PngPages, EveryPageHasThePixelsItHadBefore) {
  struct Case {
    std::string job;
    std::vector<std::string> options;
    std::vector<std::string> pages, before;
    bool grey;  // the page was colour and is now its luminance
  };
  const std::vector<Case> cases = {
      {"twelve-labels.prn",
       {},
       {"out-1.png", "out-2.png"},
       {"paper-1-before.png", "paper-2-before.png"},
       true},
      {"twelve-labels.prn", {"--stock", "avery-5160"}, {"out.png"}, {"sheet-before.png"}, false},
      {"twelve-different.prn",
       {"--stock", "avery-5160"},
       {"out.png"},
       {"different-sheet-before.png"},
       false},
      {"twelve-different.prn", {}, {"out-1.png"}, {"different-paper-1-before.png"}, false},
      {"twelve-labels.prn",
       {"--stock", "avery-5160", "--outline", "--fill", "--offset", "1.5,-2"},
       {"out.png"},
       {"outlined-sheet-before.png"},
       false},
      {"twelve-labels.prn",
       {"--stock", "dymo-30252"},
       {"out-01.png", "out-02.png", "out-12.png"},
       {"roll-01-before.png", "roll-02-before.png", "roll-12-before.png"},
       false},
      {"text-over-picture.prn",
       {"--stock", "avery-5160"},
       {"out.png"},
       {"text-over-picture-sheet-before.png"},
       false},
  };
  for (const Case& c : cases) {
    std::string shown = c.job;
    for (const std::string& o : c.options) shown += " " + o;
    SCOPED_TRACE(shown);
    ScratchDir dir;
    std::vector<std::string> args = {(Fixtures / c.job).string(), "-o",
                                     (dir.path() / "out.png").string(), "--dpi", "72"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::ostringstream out, err;
    ASSERT_EQ(preview::RunPreview(args, out, err), preview::exit_code::Clean) << err.str();
    for (std::size_t p = 0; p < c.pages.size(); ++p) {
      SCOPED_TRACE(c.pages[p]);
      const fs::path page = dir.path() / c.pages[p];
      EXPECT_EQ(ColourType(page), 0);
      const PngColours now = ReadPngColours(page);
      const PngColours then = ReadPngColours(Fixtures / c.before[p]);
      ASSERT_EQ(now.width, then.width);
      ASSERT_EQ(now.height, then.height);
      std::size_t differ = 0;
      for (std::size_t i = 0; i < then.pixels.size(); ++i) {
        const std::uint32_t want = c.grey ? GreyOf(then.pixels[i]) : then.pixels[i];
        if ((now.pixels[i] & 0xFFFFFF) != (want & 0xFFFFFF)) ++differ;
      }
      EXPECT_EQ(differ, 0u);
    }
  }
}

}  // namespace
}  // namespace preview_test
