// Laying out a library's contact sheet.
#include "tools/preview/contact_sheet.h"

#include <gtest/gtest.h>

#include <string>

#include "printing/library/picture_library.h"

namespace preview {
namespace {

using namespace printing;

// Plans the sheet of a ten-picture library built in memory and checks each cell's place, number
// and picture and some of the names and marks, then the filter for names by itself. Cells point
// into the library's own pictures, so the library must outlive the plan.
TEST(ContactSheet, OneCellPerPictureNumberedInRowsOfEight) {
  Library lib;
  lib.indexPath = "ZOO.SDR";
  for (int i = 0; i < 10; ++i) {
    Picture p;
    p.number = i + 1;
    p.hasName = i != 9;
    // Sixteen characters: N, a digit, 13 blanks and a NUL, of which the cell must show only N0.
    // The tenth picture has such a name too, so it is hasName that makes it (no name).
    p.name = std::string("N") + static_cast<char>('0' + i) + std::string(13, ' ') + '\0';
    p.state = i == 4 ? PictureState::Damaged : PictureState::Good;
    lib.pictures.push_back(p);
  }
  const SheetPlan plan = PlanSheet(lib);
  ASSERT_EQ(plan.cells.size(), 10u);
  for (std::size_t i = 0; i < plan.cells.size(); ++i) {
    const SheetCell& c = plan.cells[i];
    SCOPED_TRACE("cell " + std::to_string(i));
    EXPECT_EQ(c.numberText, std::to_string(i + 1));
    EXPECT_EQ(c.picture, &lib.pictures[i]);
    EXPECT_DOUBLE_EQ(c.x, plan.cells[i % SheetColumns].x);
    EXPECT_DOUBLE_EQ(c.y - plan.cells[0].y, static_cast<double>(i / SheetColumns) * CellHeight);
    EXPECT_LE(c.x + SheetCellWidth, plan.page.widthInches);
    EXPECT_LE(c.y + CellHeight, plan.page.heightInches);
  }
  EXPECT_EQ(plan.cells[0].nameText, "N0");
  EXPECT_EQ(plan.cells[9].nameText, "(no name)");
  EXPECT_EQ(plan.cells[4].markText, "DAMAGED");
  EXPECT_EQ(plan.cells[3].markText, "");
}

TEST(ContactSheet, NamesPrintOnlyWhatTheFontCanDraw) {
  // The length is given because the text holds NUL characters, at which a plain literal would end.
  EXPECT_EQ(PrintableName(std::string("CAT\0\0  ", 7)), "CAT");
  // Code page 437's letters are the draft font's too.
  EXPECT_EQ(PrintableName("Caf\x82 \x01X\x7F"), "Caf\x82 ?X?");
  EXPECT_EQ(PrintableName("  LEAD"), "  LEAD");
}

}  // namespace
}  // namespace preview
