// Reading a picture library and laying out its contact sheet, on small
// libraries made here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "preview_fixtures.h"
#include "printing/library/picture_library.h"
#include "tools/preview/contact_sheet.h"

namespace preview {
namespace {

using namespace printing;

using preview_test::ScratchDir;

// A record with a good header whose picture is a bar `width` dots wide on
// every row, so each record is told apart by its drawing.
std::vector<std::uint8_t> Record(int width) {
  std::vector<std::uint8_t> r(PictureRecordSize, 0);
  std::copy(PictureMark.begin(), PictureMark.end(), r.begin());
  for (int y = 0; y < PictureHeight; ++y) {
    for (int x = 0; x < width; ++x) {
      // The leftmost dot of a byte is its high bit: a width of 5 sets 0x80 down to 0x08, so each
      // row begins with F8. A width above RowBytes * 8 would run into the next row.
      r[RowsOffset + RowBytes * static_cast<std::size_t>(y) + static_cast<std::size_t>(x / 8)] |=
          static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return r;
}

// An index as the reader expects it: fixed slots of PictureNameSize bytes with nothing between
// them. The loop copies each name so that resize can pad it with blanks; a longer name would be
// cut.
std::vector<std::uint8_t> Names(const std::vector<std::string>& names) {
  std::vector<std::uint8_t> bytes;
  for (std::string n : names) {
    n.resize(PictureNameSize, ' ');
    bytes.insert(bytes.end(), n.begin(), n.end());
  }
  return bytes;
}

std::vector<std::uint8_t> Records(const std::vector<std::vector<std::uint8_t>>& records) {
  std::vector<std::uint8_t> bytes;
  for (const auto& r : records) bytes.insert(bytes.end(), r.begin(), r.end());
  return bytes;
}

std::vector<PictureState> States(const Library& lib) {
  std::vector<PictureState> states;
  for (const Picture& p : lib.pictures) states.push_back(p.state);
  return states;
}

TEST(Library, PicturesFileIsFoundWhateverItsCase) {
  ScratchDir dir;
  dir.Write("ZOO.SDR", Names({"LION", "TIGER"}));
  dir.Write("zoo.shp", Records({Record(3), Record(5)}));
  std::string error;
  // The index named in another case too, as a user typing a DOS name would.
  const auto lib = ReadLibrary(dir.path() / "Zoo.sdr", error);
  ASSERT_TRUE(lib) << error;
  // The path carries the name as it is on disk, not the case of the index that was asked for.
  EXPECT_EQ(lib->picturePath.filename(), "zoo.shp");
  EXPECT_TRUE(lib->problems.empty());
  ASSERT_EQ(lib->pictures.size(), 2u);
  EXPECT_EQ(lib->pictures[1].number, 2);
  EXPECT_EQ(PrintableName(lib->pictures[1].name), "TIGER");
  EXPECT_EQ(States(*lib), (std::vector{PictureState::Good, PictureState::Good}));
  // Record 2's bar is 5 dots wide: picture 2 is record 2, not record 1.
  EXPECT_TRUE(PictureDot(lib->pictures[1].record, 4, 51));
  EXPECT_FALSE(PictureDot(lib->pictures[1].record, 5, 51));
}

TEST(Library, DamagedAndShortRecordsKeepTheirNumbersAndAreReported) {
  ScratchDir dir;
  auto damaged = Record(4);
  // Spoils the first byte of the mark only; the problem text quotes the bytes found, hence the 00
  // ahead of 34 58 below.
  damaged[0] = 0x00;
  auto records = Records({Record(1), damaged, Record(2)});
  // Three records of 577 bytes are 1731; without the last 100, 1631 remain, and 1631 - 2 * 577
  // leaves 477 for picture 3.
  records.resize(records.size() - 100);  // the file ends inside picture 3
  dir.Write("ZOO.SDR", Names({"ONE", "TWO", "THREE"}));
  dir.Write("ZOO.SHP", records);
  std::string error;
  const auto lib = ReadLibrary(dir.path() / "ZOO.SDR", error);
  ASSERT_TRUE(lib) << error;
  EXPECT_EQ(States(*lib),
            (std::vector{PictureState::Good, PictureState::Damaged, PictureState::Short}));
  ASSERT_EQ(lib->problems.size(), 2u);
  EXPECT_NE(lib->problems[0].find("picture 2"), std::string::npos) << lib->problems[0];
  EXPECT_NE(lib->problems[0].find("00 34 58"), std::string::npos) << lib->problems[0];
  EXPECT_NE(lib->problems[1].find("picture 3: 477 of 577"), std::string::npos) << lib->problems[1];
}

TEST(Library, NamesAndRecordsThatDoNotAgreeAreReported) {
  struct Case {
    const char* what;
    int names;
    int records;
    std::vector<PictureState> states;
  };
  // The longer file sets the number of pictures: 3 names and 1 record give three, two of them
  // Missing; 1 name and 2 records give two, both Good.
  const std::vector<Case> cases = {
      {"more names", 3, 1, {PictureState::Good, PictureState::Missing, PictureState::Missing}},
      {"more records", 1, 2, {PictureState::Good, PictureState::Good}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.Write("A.SDR", Names(std::vector<std::string>(static_cast<std::size_t>(c.names), "X")));
    dir.Write("A.SHP", Records(std::vector(static_cast<std::size_t>(c.records), Record(1))));
    std::string error;
    const auto lib = ReadLibrary(dir.path() / "A.SDR", error);
    ASSERT_TRUE(lib) << error;
    EXPECT_EQ(States(*lib), c.states);
    // The mismatch is told once for the library; the two Missing pictures add no problems of their
    // own.
    ASSERT_EQ(lib->problems.size(), 1u);
    EXPECT_EQ(lib->problems[0], "A.SDR has " + std::to_string(c.names) + " names but A.SHP has " +
                                    std::to_string(c.records) + " pictures");
    // False only in the second case, where 1 >= 2 fails: record 2 has no name to go with it.
    EXPECT_EQ(lib->pictures.back().hasName, c.names >= c.records);
  }
}

TEST(Library, MissingFilesAreTheOnlyFailures) {
  ScratchDir dir;
  std::string error;
  EXPECT_FALSE(ReadLibrary(dir.path() / "NONE.SDR", error));
  EXPECT_NE(error.find("no such index"), std::string::npos) << error;
  dir.Write("LONE.SDR", Names({"X"}));
  EXPECT_FALSE(ReadLibrary(dir.path() / "LONE.SDR", error));
  EXPECT_NE(error.find("no picture file LONE.shp"), std::string::npos) << error;
}

TEST(ContactSheet, OneCellPerPictureNumberedInRowsOfEight) {
  Library lib;
  lib.indexPath = "ZOO.SDR";
  for (int i = 0; i < 10; ++i) {
    Picture p;
    p.number = i + 1;
    // Picture 10 gets the text N9 and yet no name, so the "(no name)" below must come from
    // hasName.
    p.hasName = i != 9;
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
    // Compares addresses: cells point into lib.pictures, so the library must outlive the plan and
    // its vector must not grow meanwhile.
    EXPECT_EQ(c.picture, &lib.pictures[i]);
    // With eight columns, cell 9 stands under cell 1 (9 % 8) and one CellHeight lower (9 / 8,
    // divided as integers before the cast).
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
  // The length is given because the text holds NULs; without it the string would end at CAT and
  // there would be no padding to strip.
  EXPECT_EQ(PrintableName(std::string("CAT\0\0  ", 7)), "CAT");
  // Code page 437's letters are the draft font's too.
  EXPECT_EQ(PrintableName("Caf\x82 \x01X\x7F"), "Caf\x82 ?X?");
  // Only padding at the end is cut; blanks in front belong to the name.
  EXPECT_EQ(PrintableName("  LEAD"), "  LEAD");
}

}  // namespace
}  // namespace preview
