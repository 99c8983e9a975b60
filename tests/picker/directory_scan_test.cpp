// From a mask to a directory and a pattern, what a listing holds, and the
// text of an entry's row.
#include <gtest/gtest.h>

#include "picker/picker_state.h"
#include "picker_fixture.h"
#include "platform/dos/directories.h"
#include "platform/heap.h"
#include "platform/state.h"

namespace picker_test {
namespace {

namespace keys = platform::keys;
using picker::Settings;

// Each function is called through a pointer, so one table covers all three. These tests use no
// fixture because only text goes in and comes out.
TEST(PathTexts, BackslashesAndParents) {
  struct Case {
    std::string (*op)(std::string_view);
    const char* name;
    std::string in, out;
  };
  // The drive, colon and backslash plus 77 letters make 80 characters. A further backslash would
  // be the 81st and is cut off, so the text comes back unchanged.
  const std::string long80 = "C:\\" + std::string(77, 'X');
  // DropBackslash shortens the root as well: "C:\" becomes "C:", which DOS reads as the drive's
  // current directory. ParentDir ignores a backslash at the end, keeps one on its result, and
  // gives an empty text for the root.
  const Case cases[] = {
      {picker::AddBackslash, "AddBackslash", "C:\\A", "C:\\A\\"},
      {picker::AddBackslash, "AddBackslash", "C:\\A\\", "C:\\A\\"},
      {picker::AddBackslash, "AddBackslash", "", "\\"},
      {picker::AddBackslash, "AddBackslash", long80, long80},  // cut to 80
      {picker::DropBackslash, "DropBackslash", "C:\\A\\", "C:\\A"},
      {picker::DropBackslash, "DropBackslash", "C:\\", "C:"},
      {picker::DropBackslash, "DropBackslash", "C:", "C:"},
      {picker::ParentDir, "ParentDir", "C:\\A\\B\\", "C:\\A\\"},
      {picker::ParentDir, "ParentDir", "C:\\A\\B", "C:\\A\\"},
      {picker::ParentDir, "ParentDir", "C:\\A\\", "C:\\"},
      {picker::ParentDir, "ParentDir", "C:\\", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "(" + c.in + ")");
    EXPECT_EQ(c.op(c.in), c.out);
  }
}

TEST_F(PickerTest, SplitMaskFindsTheDirectoryAndThePattern) {
  // The directory is stored without drive or backslashes. "D:*.SDR" then becomes "D:\" + "SUB" +
  // "\", and a small "d" finds the same entry.
  platform::State().dos.currentDirs['D'] = "SUB";
  struct Case {
    std::string mask, dir, pattern;
  };
  // Dir comes out full and ends in a backslash, and an empty pattern becomes "*.*". Steps above
  // the root stop there: three ".." from C:\LABELS give "C:\". A pattern is cut to 12 characters,
  // the length of an 8.3 name, so sixteen letters end at "L".
  const Case cases[] = {
      {"*.sdr", "C:\\LABELS\\", "*.sdr"},  // a bare pattern is in the start directory
      {"C:\\DATA\\", "C:\\DATA\\", "*.*"},
      {"D:*.SDR", "D:\\SUB\\", "*.SDR"},  // that drive's current directory
      {"d:*.SDR", "D:\\SUB\\", "*.SDR"},
      {"A:*.SDR", "C:\\LABELS\\", "*.SDR"},  // no drive A: the start directory
      {"C:\\DATA\\*.ADD", "C:\\DATA\\", "*.ADD"},
      // A directory typed without its drive is made full from the start directory.
      {"..\\OLD\\*.ADD", "C:\\OLD\\", "*.ADD"},
      {"LABELS\\OLDT*.AD", "C:\\LABELS\\LABELS\\", "OLDT*.AD"},
      {"\\DATA\\*.ADD", "C:\\DATA\\", "*.ADD"},
      {"D:OLD\\*.X", "D:\\SUB\\OLD\\", "*.X"},
      {"..\\..\\..\\", "C:\\", "*.*"},
      {"C:\\DATA\\ABCDEFGHIJKLMNOP", "C:\\DATA\\", "ABCDEFGHIJKL"},
      {"C:*.*\\", "C:\\*.*\\", "*.*"},  // ends in "\": all of that directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    picker::PickerState s;
    s.StartDir.Set("C:\\LABELS");
    s.Mask.Set(c.mask);
    // SplitMask reads StartDir and Mask and leaves its answer in Dir and NamePattern, so both
    // inputs have to be set first.
    picker::SplitMask(s);
    EXPECT_EQ(s.Dir.Text(), c.dir);
    EXPECT_EQ(s.NamePattern.Text(), c.pattern);
  }
}

// The pass number is an attribute mask: 16 for directories, 33 = 32 + 1 for files. A DOS search
// for directories returns plain files too, so AddEntry has to sort them out itself.
TEST_F(PickerTest, AddEntryKeepsOnlyPlainDirectoriesInTheDirectoryPass) {
  struct Case {
    std::uint8_t pass, attr;
    std::string name;
    bool added;
  };
  // In the directory pass the attribute must be exactly 16. One more bit is enough for a refusal:
  // 17 is read-only, 18 hidden, 48 archive. The file pass does take a read-only file, 33.
  const Case cases[] = {
      {16, 16, "DATA", true},  {16, 17, "RO", false},       {16, 18, "HIDDEN", false},
      {16, 48, "ARCH", false}, {16, 32, "FILE.TXT", false}, {16, 16, ".", false},
      {16, 16, "..", true},    {33, 32, "FILE.TXT", true},  {33, 33, "RO.TXT", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " attr " + std::to_string(c.attr) + " pass " + std::to_string(c.pass));
    picker::PickerState s;
    platform::SearchRec rec;
    rec.Attr = c.attr;
    rec.Name = c.name;
    // With a size other than zero, TotalBytes also shows whether the record was taken. An accepted
    // directory adds its size like a file.
    rec.Size = 7;
    // DOS error 0 stands for a search that found something, which is the situation in which a
    // record is handed on.
    platform::State().dos.dosError = 0;
    picker::AddEntry(s, c.pass, rec);
    EXPECT_EQ(s.EntryCount, c.added ? 1 : 0);
    EXPECT_EQ(s.DirCount, c.added && c.attr == 16 ? 1 : 0);
    EXPECT_EQ(s.TotalBytes, c.added ? 7u : 0u);
  }
}

// The name is split at its dot, but ".." stays whole and gets no extension. The attribute has no
// part in this, as all four records carry 32.
TEST_F(PickerTest, AddEntrySplitsTheNameAndChainsInSearchOrder) {
  picker::PickerState s;
  platform::State().dos.dosError = 0;
  for (const char* name : {"..", "README", "ART.SDR", "LONGNAME.TXT"}) {
    platform::SearchRec rec;
    rec.Attr = 32;
    rec.Name = name;
    picker::AddEntry(s, 33, rec);
  }
  ASSERT_EQ(s.EntryCount, 4);
  std::vector<std::string> names, exts;
  std::vector<int> order;
  // Walking from Head along Next must give the order of the calls. DosIndex numbers the entries
  // from 1 in that same order.
  for (const picker::FileEntry* e = s.Head; e != nullptr; e = e->Next) {
    names.push_back(e->Name.Text());
    exts.push_back(e->Ext.Text());
    order.push_back(e->DosIndex);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"..", "README", "ART", "LONGNAME"}));
  EXPECT_EQ(exts, (std::vector<std::string>{"", "", "SDR", "TXT"}));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
  // This checks the backward link too: the entry before the tail must lead to the tail again.
  EXPECT_EQ(s.Tail->Prev->Next, s.Tail);
  // EntryName puts the dot back only where there is an extension, so "README" gets none at its
  // end.
  EXPECT_EQ(picker::EntryName(*s.Head->Next), "README");
  EXPECT_EQ(picker::EntryName(*s.Tail), "LONGNAME.TXT");
}

TEST_F(PickerTest, AListingStopsAtTheLargestCountAndKeepsWhatItHas) {
  picker::PickerState s;
  // The count is set by hand with no entries behind it. Head staying null then proves that the
  // refused record was not linked in.
  s.EntryCount = picker::MaxEntries;
  platform::SearchRec rec;
  rec.Attr = 32;
  rec.Name = "ONEMORE.TXT";
  platform::State().dos.dosError = 0;
  picker::AddEntry(s, 33, rec);
  EXPECT_EQ(s.EntryCount, picker::MaxEntries);
  EXPECT_EQ(s.Head, nullptr);
}

TEST_F(PickerTest, TheRootHasNoParentEntryASubdirectoryHasOne) {
  drive.AddDir("DATA");
  drive.AddFile("A.SDR");
  PickUntilDry("*.sdr");
  // Columns 14 to 66 are the inside of the long box and row 10 is its first entry. Directories
  // stand before files, and the blank row 12 shows that nothing else was listed.
  EXPECT_EQ(Trim(Text(14, 10, 53)).substr(0, 4), "DATA");
  EXPECT_EQ(Text(15, 11, 5), "A.SDR");
  EXPECT_EQ(Trim(Text(14, 12, 53)), "");

  SetCurrentDir("DATA");
  drive.AddFile("DATA/B.SDR");
  PickUntilDry("*.sdr");
  EXPECT_EQ(Text(15, 10, 20), "..             <DIR>") << Dump();  // "." is never listed
  EXPECT_EQ(Text(15, 11, 5), "B.SDR");
  EXPECT_EQ(Trim(Text(14, 12, 53)), "");
}

TEST_F(PickerTest, HiddenEntriesAndFlaggedDirectoriesAreLeftOut) {
  drive.AddDir("SHOWN");
  drive.AddDir(".secret");
  drive.AddFile(".hidden.sdr");
  drive.AddFile("RO.SDR");
  // A host file without write permission gets the read-only flag, just as a host name starting
  // with a dot gets the hidden one.
  drive.SetMode("RO.SDR", 0444);
  PickUntilDry("*.sdr");
  EXPECT_EQ(Text(15, 10, 5), "SHOWN");
  EXPECT_EQ(Text(15, 11, 6), "RO.SDR");
  // Each flag has its own column in the order R, H, S, A, and a missing flag leaves a space.
  EXPECT_EQ(Text(62, 11, 4), "R  A");  // read-only files are listed, flagged
  EXPECT_EQ(Trim(Text(14, 12, 53)), "") << Dump();
  EXPECT_EQ(Text(15, 8, 17), "Matching files: 1");

  // Searching for hidden entries finds the hidden file, never the hidden
  // directory.
  Settings().SearchAttributes = 49 | 2;
  // The search mask is now 1 + 2 + 16 + 32 = 51. The hidden directory has attribute 18, which the
  // directory pass refuses, while the file pass accepts the hidden file.
  PickUntilDry("*.sdr");
  EXPECT_EQ(Text(15, 8, 17), "Matching files: 2") << Dump();
  EXPECT_EQ(Text(62, 12, 4), " H A");
  EXPECT_EQ(Trim(Text(14, 13, 53)), "");
}

TEST_F(PickerTest, HeaderCountsMatchingFilesAndTheirBytes) {
  drive.AddDir("DIR1");
  drive.AddDir("DIR2");
  drive.AddFile("A.SDR", 100);
  drive.AddFile("B.SDR", 200);
  drive.AddFile("C.TXT", 5000);
  PickUntilDry("*.sdr");
  EXPECT_EQ(Text(15, 8, 17), "Matching files: 2");
  // The text is set from the right: its 16 characters fill columns 50 to 65, then come a space and
  // the frame in column 67. C.TXT does not match, so only 100 + 200 count.
  EXPECT_EQ(Text(50, 8, 18), "Total bytes: 300 \xB3");  // ends at column Right - 2
}

TEST_F(PickerTest, DirectoriesWithoutMatchingFilesAreStillListed) {
  drive.AddDir("DIR1");
  drive.AddFile("C.TXT");
  // The pattern applies to files alone. Directories are listed whatever their names, so that one
  // can still move on from here.
  PickUntilDry("*.sdr");
  EXPECT_EQ(Text(15, 10, 4), "DIR1");
  EXPECT_EQ(Text(15, 8, 17), "Matching files: 0");
}

TEST_F(PickerTest, NoDirectoriesWhenTheSettingsLeaveThemOut) {
  drive.AddDir("DATA");
  drive.AddFile("DATA/A.SDR");
  drive.AddFile("DATA/B.SDR");
  SetCurrentDir("DATA");
  struct Case {
    const char* what;
    std::uint8_t dirChange, selectDirs, attributes;
  };
  // 49 is 32 + 16 + 1, and 33 lacks the 16 for directories. Either switch alone keeps them out,
  // and allowing directories to be selected does not bring them back.
  const Case cases[] = {
      {"no directory change", 0, 0, 49},
      {"no directory bit", 1, 0, 33},
      {"no directory bit, selecting directories", 1, 1, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings().DirChangeEnabled = c.dirChange;
    Settings().SelectDirectories = c.selectDirs;
    Settings().SearchAttributes = c.attributes;
    // Order 2 sorts by name, so the rows do not depend on the order in which the host returns the
    // files.
    Settings().StartOrder = 2;
    PickUntilDry("*.sdr");
    EXPECT_EQ(Text(15, 10, 5), "A.SDR");  // no ".." before it
    EXPECT_EQ(Text(15, 11, 5), "B.SDR");
  }
}

// This packs a DOS time stamp: the date in the upper 16 bits, the time in the lower, seconds left
// at 0. For 1994-03-07 14:05 the date is 14 << 9 | 3 << 5 | 7 = 7271 and the time 14 << 11 | 5 <<
// 5 = 28832. The year must be 1980 or later.
std::uint32_t Packed(int year, int month, int day, int hour, int minute) {
  const auto date = static_cast<std::uint32_t>((year - 1980) << 9 | month << 5 | day);
  const auto time = static_cast<std::uint32_t>(hour << 11 | minute << 5);
  return date << 16 | time;
}

picker::FileEntry Entry(std::string_view name, std::string_view ext, std::int32_t size,
                        std::uint32_t when, std::uint8_t attr) {
  picker::FileEntry e;
  e.Name.Set(name);
  e.Ext.Set(ext);
  e.Size = size;
  e.DateTime = when;
  e.Attr = attr;
  return e;
}

TEST(EntryText, LongRows) {
  struct Case {
    picker::FileEntry entry;
    std::string row;
  };
  // Only hours above 12 are lowered by 12 and marked "p", so 13:00 is 1:00p and 12:30 stays
  // 12:30a. The size field holds eight digits and keeps the first ones: 123456789 shows as
  // 12345678. Month 13 has no name, so the rest of that row moves four columns left.
  const Case cases[] = {
      {Entry("ART", "SDR", 12345, Packed(1994, 3, 7, 14, 5), 32),
       "ART.SDR        12345    Mar 07,1994     2:05p     A"},
      {Entry("DATA", "", 0, Packed(1995, 1, 12, 9, 30), 16),
       "DATA           <DIR>    Jan 12,1995     9:30a      "},
      {Entry("NOON", "", 1, Packed(2000, 12, 31, 12, 30), 32),
       "NOON               1    Dec 31,2000    12:30a     A"},
      {Entry("NIGHT", "", 1, Packed(2000, 6, 1, 0, 15), 32),
       "NIGHT              1    Jun 01,2000     0:15a     A"},
      {Entry("ONE", "", 1, Packed(2000, 6, 1, 13, 0), 32),
       "ONE                1    Jun 01,2000     1:00p     A"},
      {Entry("LATE", "", 1, Packed(2000, 6, 1, 23, 59), 32),
       "LATE               1    Jun 01,2000    11:59p     A"},
      {Entry("BIG", "DAT", 123456789, Packed(2000, 6, 1, 8, 0), 32),
       "BIG.DAT     12345678    Jun 01,2000     8:00a     A"},
      {Entry("FLAGS", "SYS", 2, Packed(2000, 6, 1, 8, 0), 1 | 2 | 4 | 32),
       "FLAGS.SYS          2    Jun 01,2000     8:00a  RHSA"},
      {Entry("ODD", "", 2, Packed(2000, 13, 1, 8, 0), 0),  // no month name at all
       "ODD                2    01,2000     8:00a      "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(picker::EntryName(c.entry));
    EXPECT_EQ(picker::LongEntryText(c.entry), c.row);
  }
}

TEST_F(PickerTest, ShortAndLongRowsOfARealFile) {
  drive.AddFile("ART.SDR", 12345);
  drive.SetTime("ART.SDR", 1994, 3, 7, 14, 5);
  PickUntilDry("*.sdr");
  // The row text has 51 characters; with a space on either side it fills the 53 columns inside the
  // box.
  EXPECT_EQ(Text(14, 10, 53), " ART.SDR        12345    Mar 07,1994     2:05p     A ");
  Settings().StartLong = 0;
  PickUntilDry("*.sdr");
  EXPECT_EQ(Text(5, 10, 14), " ART.SDR      ");
}

}  // namespace
}  // namespace picker_test

namespace picker_test {
namespace {

// Each 3 GB file counts as 2147483647, so the total is 2 * 2147483647 + 5 = 4294967299. A 32-bit
// sum would wrap at 4294967296 and show 3.
TEST_F(PickerTest, TheTotalOfLargeFilesDoesNotWrap) {
  drive.AddFile("BIG1.DAT", 3ull << 30);  // sparse: no disk space taken
  drive.AddFile("BIG2.DAT", 3ull << 30);
  drive.AddFile("SMALL.DAT", 5);
  // Order 4 puts the smallest file first, which fixes the rows although the two big ones are
  // equal.
  picker::Settings().StartOrder = 4;
  PickUntilDry("*.dat");
  EXPECT_EQ(Text(15, 10, 9), "SMALL.DAT");
  // Each shows as the largest size DOS counts, 2147483647, by its first 8 digits.
  EXPECT_EQ(Text(27, 11, 8), "21474836");
  EXPECT_EQ(Text(27, 12, 8), "21474836");
  EXPECT_EQ(Text(43, 8, 25), "Total bytes: 4294967299 \xB3") << Dump();
}

TEST_F(PickerTest, AListingStopsAt65535EntriesAndBrowsingGoesOn) {
  // The loop runs from 0 to 65535 inclusive and makes 65536 files, one more than a listing takes.
  for (int i = 0; i <= 65535; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%07d.X", i);
    drive.AddFile(name);
  }
  PickUntilDry("*.*", {platform::keys::CtrlEnd});
  EXPECT_EQ(Text(15, 8, 21), "Matching files: 65535") << Dump();
  EXPECT_EQ(Attr(15, 17), 0x30);  // the last entry highlighted on the last row
  std::int16_t code = -1;
  // A second pick after the full listing must still work and end normally. The code starts at -1
  // so that a result left unset would show.
  EXPECT_EQ(Pick("*.*", {platform::keys::Esc}, code), "");
  EXPECT_EQ(code, picker::result::Escaped);
}

}  // namespace
}  // namespace picker_test
