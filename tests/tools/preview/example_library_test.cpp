// The contact sheet of the example library shipped in examples/: one cell
// per picture, numbered as the form wants them, each showing its picture.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "printing/library/picture_library.h"
#include "printing/pages/page_output.h"
#include "support/preview_fixtures.h"
#include "tools/preview/contact_sheet.h"

namespace preview {
namespace {

using namespace printing;

const std::filesystem::path Examples = std::filesystem::path(TESSIVO_SOURCE_DIR) / "examples";

// The picture names in the order of the library's source text.
std::vector<std::string> SourceNames() {
  std::ifstream in(Examples / "sample-pictures.txt");
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("name: ", 0) == 0) names.push_back(line.substr(6));
  }
  return names;
}

TEST(ExampleLibrary, SheetHasOneCellPerPictureWithItsNumberAndName) {
  std::string error;
  const auto lib = ReadLibrary(Examples / "SAMPLE.SDR", error);
  ASSERT_TRUE(lib) << error;
  EXPECT_TRUE(lib->problems.empty());
  const auto names = SourceNames();
  ASSERT_FALSE(names.empty());

  const SheetPlan plan = PlanSheet(*lib);
  ASSERT_EQ(plan.cells.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(plan.cells[i].numberText, std::to_string(i + 1));
    EXPECT_EQ(plan.cells[i].nameText, names[i]);
    EXPECT_EQ(plan.cells[i].markText, "");
  }
}

TEST(ExampleLibrary, EachCellShowsItsOwnPicture) {
  std::string error;
  const auto lib = ReadLibrary(Examples / "SAMPLE.SDR", error);
  ASSERT_TRUE(lib) << error;
  const SheetPlan plan = PlanSheet(*lib);
  // Fine enough that a pixel at a dot's centre shows only that dot.
  constexpr double Ppi = 600;
  const Surface image = RenderImage(plan.page, Ppi, [&](cairo_t* cr) { DrawSheet(cr, plan); });
  ASSERT_TRUE(image);

  const double radius = 1.0 / 144;
  for (const SheetCell& cell : plan.cells) {
    SCOPED_TRACE("picture " + cell.numberText);
    const double left = cell.x + (SheetCellWidth - PictureWidth / 120.0) / 2;
    const double top = cell.y + PictureTopInCell;
    int wrong = 0;
    for (int y = 0; y < PictureHeight; ++y) {
      for (int x = 0; x < PictureWidth; ++x) {
        const auto& r = cell.picture->record;
        const bool set = PictureDot(r, x, y);
        // Dots of the next columns overlap a dot's edge; judge an empty
        // place only where they are empty too.
        if (!set && (PictureDot(r, x - 1, y) || PictureDot(r, x + 1, y))) continue;
        const int px = static_cast<int>((left + x / 120.0 + radius) * Ppi);
        const int py = static_cast<int>((top + y / 72.0 + radius) * Ppi);
        const double dark = preview_test::Darkness(image.get(), px, py);
        if (set ? dark < 0.6 : dark > 0.3) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace preview
