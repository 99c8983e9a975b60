// Reading a picture library, on small libraries made here.
#include "printing/library/picture_library.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/preview_fixtures.h"

namespace preview {
namespace {

using namespace printing;

using preview_test::ScratchDir;

// A record with a good header whose picture is a bar `width` dots wide on
// every row, so each record is told apart by its drawing.
std::vector<std::uint8_t> Record(int width) {
  // Zero bytes are empty dots, so just the mark and the bar need filling in.
  std::vector<std::uint8_t> r(PictureRecordSize, 0);
  std::copy(PictureMark.begin(), PictureMark.end(), r.begin());
  for (int y = 0; y < PictureHeight; ++y) {
    for (int x = 0; x < width; ++x) {
      // Eight dots to a byte, the leftmost in the highest bit: dot 4 sets 0x80 >> 4 = 0x08, and a
      // bar of 5 makes the row's first byte 0xF8. A width above RowBytes * 8 would run on into the
      // next row.
      r[RowsOffset + RowBytes * static_cast<std::size_t>(y) + static_cast<std::size_t>(x / 8)] |=
          static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return r;
}

std::vector<std::uint8_t> Names(const std::vector<std::string>& names) {
  std::vector<std::uint8_t> bytes;
  // Taken by value because resize changes it: a short name is filled with blanks and a long one
  // cut. Nothing stands between names, so a name's place follows from its number alone.
  for (std::string n : names) {
    n.resize(PictureNameSize, ' ');
    bytes.insert(bytes.end(), n.begin(), n.end());
  }
  return bytes;
}

std::vector<std::uint8_t> Records(const std::vector<std::vector<std::uint8_t>>& records) {
  std::vector<std::uint8_t> bytes;
  // Records lie end to end with no header before them, so a wrong length in one would shift those
  // after it.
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
  // The name is given as the disk spells it, neither as the index's ZOO nor as the Zoo asked for.
  EXPECT_EQ(lib->picturePath.filename(), "zoo.shp");
  EXPECT_TRUE(lib->problems.empty());
  ASSERT_EQ(lib->pictures.size(), 2u);
  // Picture numbers count from 1, one ahead of the index.
  EXPECT_EQ(lib->pictures[1].number, 2);
  EXPECT_EQ(lib->pictures[1].name, "TIGER           ");  // the 16 bytes as stored
  EXPECT_EQ(States(*lib), (std::vector{PictureState::Good, PictureState::Good}));
  // Record 2's bar is 5 dots wide: picture 2 is record 2, not record 1.
  EXPECT_TRUE(PictureDot(lib->pictures[1].record, 4, 51));
  // Dot 4 is the last of a 5-dot bar and dot 5 the first empty one; in record 1, with 3 dots, dot
  // 4 would be empty too. Row 51 is the bottom row, so the drawing is read to its end.
  EXPECT_FALSE(PictureDot(lib->pictures[1].record, 5, 51));
}

TEST(Library, ThePictureFileIsNamedAsTheLabelProgramNamesIt) {
  // The first dot and three characters after it give way to ".shp".
  // Beside each, the file a rule of the stem alone would take.
  const struct {
    // The four characters are cut out and ".shp" goes on the end of what is left: ART.SDRX loses
    // ".SDR" and becomes ARTX.shp. A name without a dot just gains the ending.
    const char* index;
    const char* pictures;
    const char* other;
  } cases[] = {{"ART.SDRX", "ARTX.shp", "ART.shp"},
               {"ART.SDR.OLD", "ART.OLD.shp", "ART.SDR.shp"},
               {"ART", "ART.shp", "ART.X.shp"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    ScratchDir dir;
    dir.Write(c.index, Names({"ONE"}));
    dir.Write(c.pictures, Records({Record(3)}));
    // Two records against one name: had this file been taken, the counts would differ and problems
    // would not be empty.
    dir.Write(c.other, Records({Record(5), Record(6)}));
    std::string error;
    const auto lib = ReadLibrary(dir.path() / c.index, error);
    ASSERT_TRUE(lib) << error;
    EXPECT_EQ(lib->picturePath.filename(), c.pictures);
    EXPECT_TRUE(lib->problems.empty());
  }
}

TEST(Library, DamagedAndShortRecordsKeepTheirNumbersAndAreReported) {
  ScratchDir dir;
  auto damaged = Record(4);
  // Spoils the first byte of the mark. The report quotes the bytes it found, so it starts with 00.
  damaged[0] = 0x00;
  auto records = Records({Record(1), damaged, Record(2)});
  // Three records of 577 bytes are 1731; cutting 100 leaves 477 for the last.
  records.resize(records.size() - 100);  // the file ends inside picture 3
  dir.Write("ZOO.SDR", Names({"ONE", "TWO", "THREE"}));
  dir.Write("ZOO.SHP", records);
  std::string error;
  const auto lib = ReadLibrary(dir.path() / "ZOO.SDR", error);
  ASSERT_TRUE(lib) << error;
  EXPECT_EQ(States(*lib),
            (std::vector{PictureState::Good, PictureState::Damaged, PictureState::Short}));
  // Two problems and no third about the counts: a record cut short still counts as a picture.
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
    // The list is as long as the larger count: 3 names with 1 record give three pictures, two of
    // them Missing, and 1 name with 2 records gives two, both Good.
    EXPECT_EQ(States(*lib), c.states);
    ASSERT_EQ(lib->problems.size(), 1u);
    EXPECT_EQ(lib->problems[0], "A.SDR has " + std::to_string(c.names) + " names but A.SHP has " +
                                    std::to_string(c.records) + " pictures");
    // With 1 name for 2 records the last picture has no name, yet its state stays Good; with 3
    // names for 1 record the last has a name and no drawing.
    EXPECT_EQ(lib->pictures.back().hasName, c.names >= c.records);
  }
}

TEST(Library, MissingFilesAreTheOnlyFailures) {
  ScratchDir dir;
  std::string error;
  EXPECT_FALSE(ReadLibrary(dir.path() / "NONE.SDR", error));
  EXPECT_NE(error.find("no such index"), std::string::npos) << error;
  dir.Write("LONE.SDR", Names({"X"}));
  // An index alone is a failure, not a library of Missing pictures. With no file on disk to take a
  // spelling from, the message names the one looked for, with ".shp" in small letters.
  EXPECT_FALSE(ReadLibrary(dir.path() / "LONE.SDR", error));
  EXPECT_NE(error.find("no picture file LONE.shp"), std::string::npos) << error;
}

}  // namespace
}  // namespace preview
