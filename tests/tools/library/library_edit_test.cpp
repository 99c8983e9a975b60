// The library commands on small fixture libraries and on the example: what
// they list, how pictures are renumbered, which bytes an edit may touch, and
// that a failed write leaves both files whole.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <set>

#include "library_fixtures.h"
#include "printing/library/picture_export.h"
#include "printing/library/picture_import.h"

namespace {

using namespace library_fixtures;
namespace fs = std::filesystem;
using WriteStep = printing::EditStep;

// A library is two files joined only by position: entry n of LIB.SDR, 16 bytes, names record n of
// LIB.SHP, 577 bytes. A record is four leading bytes, 52 rows of 88 dots at 11 bytes a row, and
// one closing byte: 4 + 572 + 1 = 577. The tests build both files from raw bytes and compare raw
// bytes afterwards, so a change outside the intended entries shows.
class LibraryTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  std::string Sdr() const { return dir / "LIB.SDR"; }
  std::string Shp() const { return dir / "LIB.SHP"; }

  // Replaces both files. The two lists need not be of one length nor their items whole, which is
  // how the damaged libraries are made.
  void Make(const std::vector<Bytes>& names, const std::vector<Bytes>& records) {
    WriteBytes(Sdr(), Concat(names));
    WriteBytes(Shp(), Concat(records));
  }
  // Five good pictures P1..P5 with dots of their own.
  void MakeFive() {
    // Gives an index of 80 bytes and a picture file of 2885.
    std::vector<Bytes> names, records;
    for (int i = 1; i <= 5; ++i) {
      names.push_back(Name(std::string(1, 'P').append(std::to_string(i))));
      records.push_back(GoodRecord(i));
    }
    Make(names, records);
  }
  void CopyExample() {
    // Edits run on copies, so the example itself stays as it is for the other tests.
    fs::copy_file(fs::path(EXAMPLES_DIR) / "SAMPLE.SDR", dir / "SAMPLE.SDR");
    fs::copy_file(fs::path(EXAMPLES_DIR) / "SAMPLE.SHP", dir / "SAMPLE.SHP");
  }
  // A black square image the size of the dots. Every dot set is a warning
  // (exit 1) when it is added.
  std::string BlackImage() const {
    // The image lies in the same folder as the library and so counts among Entries(). Make it
    // before taking a Snapshot, or the folder will seem to have changed. At 88 x 52 it has one
    // pixel for each dot.
    std::string path = dir / "black.pbm";
    WriteBytes(path, Pbm(88, 52, std::vector<bool>(88 * 52, true)));
    return path;
  }
  // The folder's entries but the lock file, which stays from the first edit on.
  std::set<std::string> Entries() const {
    // A set, so that the order in which the folder is read does not matter when two are compared.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      if (!(name.starts_with(".") && name.ends_with(".lock"))) names.insert(name);
    }
    return names;
  }
  // The tool's arguments for a command given after the library, "IMAGE"
  // standing for `image`.
  std::vector<std::string> CommandOnLib(const std::vector<std::string>& command,
                                        const std::string& image) const {
    // The library goes in right after the command's name: {"add", "IMAGE", "new"} becomes add, the
    // path of LIB.SDR, the path of the image, new.
    std::vector<std::string> args = {command[0], Sdr()};
    for (std::size_t i = 1; i < command.size(); ++i)
      args.push_back(command[i] == "IMAGE" ? image : command[i]);
    return args;
  }
  // Both files and the folder's entries, to hold a failed edit against.
  struct Snapshot {
    Bytes sdr, shp;
    std::set<std::string> entries;
  };
  Snapshot Take() const { return {ReadBytes(Sdr()), ReadBytes(Shp()), Entries()}; }
  // A failed edit: exit 2, the reason said, and the library as it was.
  void ExpectRefusedAsItWas(const Result& r, const char* said, const Snapshot& before) const {
    EXPECT_EQ(r.code, 2) << said;
    EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the library is as it was"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(Sdr()), before.sdr) << said;
    EXPECT_EQ(ReadBytes(Shp()), before.shp) << said;
    // Comparing names is enough to catch a temporary file left behind; the contents of the two
    // library files are compared above.
    EXPECT_EQ(Entries(), before.entries) << said << ": a temporary file was left";
  }
};

TEST_F(LibraryTest, ListShowsTheExampleLibrary) {
  CopyExample();
  const Result r = Tool({"list", dir / "sample.sdr"});  // found whatever the case
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // In the order of the records, since a picture's number is its place in the files.
  const char* names[] = {"HOUSE",  "HEART", "STAR", "TREE",   "ENVELOPE", "BELL",     "CAT",
                         "FLOWER", "SUN",   "MOON", "ANCHOR", "KEY",      "UMBRELLA", "FISH"};
  std::string expected = "SAMPLE.SDR and SAMPLE.SHP: 14 pictures\n";
  for (int i = 0; i < 14; ++i) {
    std::string name = names[i];
    // A line is the number set right in two columns, two blanks, the name filled to 16 columns,
    // two blanks and the state. The heading gives the file names as they are on the disk, not as
    // they were typed.
    name.resize(16, ' ');
    if (i < 9) expected += ' ';
    expected += std::to_string(i + 1);
    expected += "  ";
    expected += name;
    expected += "  good\n";
  }
  EXPECT_EQ(r.out, expected);
}

TEST_F(LibraryTest, ListMarksDamagedShortAndMismatchedLibraries) {
  // What marks a record as damaged is its first three bytes, which must be 0B 34 58. The fourth
  // may differ between good records.
  const Bytes damaged = Record({0x00, 0x00, 0x00, 0x00}, 0, 2);
  const Bytes shortRecord = Slice(GoodRecord(3), 0, 300);
  struct Case {
    const char* what;
    std::vector<Bytes> names, records;
    // Each state is matched at the end of its line, and the number of lines must agree too.
    std::vector<std::string> states;  // of pictures 1, 2, ...
    std::vector<std::string> told;    // on standard error
  } cases[] = {
      {"damaged and short",
       {Name("A"), Name("B"), Name("C")},
       {GoodRecord(1), damaged, shortRecord},
       {"good", "damaged", "short"},
       {"picture 2 does not look like a picture (it begins 00 00 00, not 0B 34 58)",
        "LIB.SHP ends inside picture 3: 300 of 577 bytes", "edits need --force"}},
      {"more names than records",
       {Name("A"), Name("B"), Name("C")},
       {GoodRecord(1), GoodRecord(2)},
       {"good", "good", "no picture"},
       {"LIB.SDR has 3 names but LIB.SHP has 2 pictures", "edits need --force"}},
      {"more records than names",
       {Name("A")},
       {GoodRecord(1), damaged},
       {"good", "no name, damaged"},
       {"LIB.SDR has 1 names but LIB.SHP has 2 pictures", "edits need --force"}},
      {"a short name",
       {Name("A"), Bytes{'B', 'C'}},
       {GoodRecord(1), GoodRecord(2)},
       {"good", "good"},
       {"LIB.SDR ends inside the name of picture 2: 2 of 16 bytes", "edits need --force"}},
  };
  for (const Case& c : cases) {
    Make(c.names, c.records);
    const Result r = Tool({"list", Sdr()});
    // Trouble in the files makes list warn, not fail: the pictures are still shown, with exit code
    // 1 instead of 2.
    EXPECT_EQ(r.code, 1) << c.what;
    std::istringstream lines(r.out);
    std::string line;
    // The first line is the heading, which this test leaves aside.
    std::getline(lines, line);
    for (const std::string& state : c.states) {
      ASSERT_TRUE(std::getline(lines, line)) << c.what << "\n" << r.out;
      // The two blanks before the state are part of the match. Without them "damaged" would also
      // be found at the end of "no name, damaged".
      EXPECT_TRUE(line.ends_with("  " + state)) << c.what << ": " << line;
    }
    // No line may be left over, or the list would show pictures that are in neither file.
    EXPECT_FALSE(std::getline(lines, line)) << c.what << ": " << line;
    for (const std::string& t : c.told)
      EXPECT_NE(r.err.find(t), std::string::npos) << c.what << ": " << r.err;
  }
}

TEST_F(LibraryTest, ExportThenAddGivesTheSameDotBytes) {
  CopyExample();
  const Bytes sample = ReadBytes(dir / "SAMPLE.SHP");
  const std::vector<std::string> files = {"p.png", "p.pbm"};
  // The number of the newest picture. Each pass adds one copy, 14 x 2 x 3 = 84 in all, so the last
  // is picture 98.
  int added = 14;
  for (int n = 1; n <= 14; ++n) {
    for (const std::string& file : files) {
      // As printed (3 x 5 pixels a dot, and 9 x 15), and a pixel a dot.
      for (const char* scale : {"1", "3", "dots"}) {
        // The same two paths are used again and again, so each export has to replace the image of
        // the one before.
        const std::string image = dir / file;
        std::vector<std::string> args = {"export", dir / "SAMPLE.SDR", std::to_string(n), image};
        if (scale == std::string("dots"))
          args.push_back("--dots");
        else
          args.insert(args.end(), {"--scale", scale});
        const Result e = Tool(args);
        ASSERT_EQ(e.code, 0) << e.err;
        const Result a = Tool({"add", dir / "SAMPLE.SDR", image, "copy"});
        // A warning about the picture is allowed here; only a failure would make the comparison
        // pointless.
        ASSERT_LE(a.code, 1) << a.err;
        ++added;
        const Bytes now = ReadBytes(dir / "SAMPLE.SHP");
        // The whole record is compared, its leading and closing bytes as well as its dots.
        EXPECT_EQ(RecordAt(now, added), RecordAt(sample, n))
            << "picture " << n << " via " << file << " at scale " << scale;
      }
    }
  }
  // After all the additions the first 14 records are still those of the example, byte for byte.
  EXPECT_EQ(Slice(ReadBytes(dir / "SAMPLE.SHP"), 0, sample.size()), sample);
}

TEST_F(LibraryTest, ExportWritesOneBitImagesOfTheDots) {
  CopyExample();
  const Bytes record = RecordAt(ReadBytes(dir / "SAMPLE.SHP"), 8);
  const printing::DotRows dots = printing::DotsOfRecord(record);
  // A dot is 1/120 inch wide and 1/72 high: 3 x 5 pixels a dot at scale 1.
  const struct {
    std::vector<std::string> options;
    // Pixels for one dot. 3 x 5 keeps the printed shape: at 360 pixels an inch, 1/120 inch is 3
    // pixels and 1/72 inch is 5. With --dots a dot is square, and the scale alone gives its size.
    int dotWide, dotHigh;
  } cases[] = {
      {{}, 3, 5},
      {{"-s", "2"}, 6, 10},
      {{"--dots", "-s", "2"}, 2, 2},
  };
  for (const auto& c : cases) {
    for (const char* file : {"f.png", "F.PBM"}) {
      std::vector<std::string> args = {"export", dir / "SAMPLE.SDR", "8", dir / file};
      args.insert(args.end(), c.options.begin(), c.options.end());
      const Result r = Tool(args);
      ASSERT_EQ(r.code, 0) << r.err;
      const int w = 88 * c.dotWide, h = 52 * c.dotHigh;
      EXPECT_NE(r.out.find("\"FLOWER\" written to " + (dir / file) + " (" + std::to_string(w) +
                           " x " + std::to_string(h) + " pixels)"),
                std::string::npos)
          << r.out;
      // The image is read back by the program's own reader, so this shows that the two sides agree
      // about black and white.
      std::string error;
      const auto image = printing::ReadImage(ReadBytes(dir / file), error);
      ASSERT_TRUE(image) << error;
      ASSERT_EQ(image->width, w);
      ASSERT_EQ(image->height, h);
      // Whole division leads from a pixel back to its dot: with 3 pixels a dot, x = 7 belongs to
      // dot 2. The first wrong pixel ends the test, which spares thousands of like messages.
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          ASSERT_EQ(image->grey[static_cast<std::size_t>(y * w + x)],
                    printing::DotIn(dots, x / c.dotWide, y / c.dotHigh) ? 0 : 255)
              << file << " at " << x << "," << y;
    }
  }
  // This is the file of the last case, as each case writes over the one before.
  const Bytes png = ReadBytes(dir / "f.png");
  // In a PNG the signature takes 8 bytes, the first chunk's length and type 8, and the width and
  // height 8, so the bit depth is byte 24 and the colour type byte 25.
  EXPECT_EQ(png[24], 1) << "bits a pixel";
  EXPECT_EQ(png[25], 0) << "colour type: grey";
}

TEST_F(LibraryTest, ExportRefusesWhatItCannotShow) {
  // The files disagree, with three names for two records, and the second record is damaged. Export
  // changes neither file and so needs no --force. Number 3 has a name to speak of, number 4 has
  // nothing, and the two get different messages.
  Make({Name("A"), Name("B"), Name("C")}, {GoodRecord(1), Record({1, 2, 3, 4}, 0, 2)});
  const Result missing = Tool({"export", Sdr(), "3", dir / "x.png"});
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.err.find("picture 3 has a name but no picture"), std::string::npos)
      << missing.err;
  const Result beyond = Tool({"export", Sdr(), "4", dir / "x.png"});
  EXPECT_EQ(beyond.code, 2);
  EXPECT_NE(beyond.err.find("there is no picture 4: the library holds 3 pictures"),
            std::string::npos)
      << beyond.err;
  const Result gif = Tool({"export", Sdr(), "1", dir / "x.gif"});
  EXPECT_EQ(gif.code, 2);
  EXPECT_NE(gif.err.find("must end in .png or .pbm"), std::string::npos) << gif.err;
  // Neither of the refused exports to this path may leave a file behind.
  EXPECT_FALSE(fs::exists(dir / "x.png"));
  // A damaged record is still written out, with a warning and exit code 1, so that its dots can be
  // looked at.
  const Result damaged = Tool({"export", Sdr(), "2", dir / "x.pbm"});
  EXPECT_EQ(damaged.code, 1);
  EXPECT_NE(damaged.err.find("damaged"), std::string::npos) << damaged.err;
  EXPECT_TRUE(fs::exists(dir / "x.pbm"));
}

TEST_F(LibraryTest, RemoveAndMoveRenumberAndSaySo) {
  struct Case {
    std::vector<std::string> args;
    // Read from the left, the old number that now stands in each place. Moving 1 to 4 gives {2, 3,
    // 4, 1, 5}: the old 2, 3 and 4 each go down by one, and 1 takes the place they free.
    std::vector<int> order;  // the old numbers, in their new places
    std::string said;
  } cases[] = {
      {{"remove", "2"}, {1, 3, 4, 5}, "removed picture 2 \"P2\"; pictures 3 to 5 are now 2 to 4"},
      {{"remove", "4"}, {1, 2, 3, 5}, "removed picture 4 \"P4\"; picture 5 is now 4"},
      {{"remove", "5"},
       {1, 2, 3, 4},
       "removed picture 5 \"P5\"; no other picture changed its number"},
      {{"move", "1", "4"},
       {2, 3, 4, 1, 5},
       "picture 1 \"P1\" is now 4; pictures 2 to 4 are now 1 to 3"},
      {{"move", "5", "2"},
       {1, 5, 2, 3, 4},
       "picture 5 \"P5\" is now 2; pictures 2 to 4 are now 3 to 5"},
      {{"move", "2", "3"}, {1, 3, 2, 4, 5}, "picture 2 \"P2\" is now 3; picture 3 is now 2"},
      {{"move", "4", "2"},
       {1, 4, 2, 3, 5},
       "picture 4 \"P4\" is now 2; pictures 2 and 3 are now 3 and 4"},
      {{"move", "3", "3"}, {1, 2, 3, 4, 5}, "picture 3 \"P3\" stays where it is; nothing changed"},
  };
  for (const Case& c : cases) {
    // Each case starts from the same five pictures, since the one before has renumbered them.
    MakeFive();
    const Bytes sdr = ReadBytes(Sdr()), shp = ReadBytes(Shp());
    std::vector<std::string> args = {c.args[0], Sdr()};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    const Result r = Tool(args);
    EXPECT_EQ(r.code, 0) << c.said << ": " << r.err;
    EXPECT_EQ(r.out, c.said + "\n");
    std::vector<Bytes> names, records;
    // The expected files are put together from the old bytes, so a name or record that was
    // rewritten on its way, or parted from its partner, does not match.
    for (int old : c.order) {
      names.push_back(NameAt(sdr, old));
      records.push_back(RecordAt(shp, old));
    }
    EXPECT_EQ(ReadBytes(Sdr()), Concat(names)) << c.said;
    EXPECT_EQ(ReadBytes(Shp()), Concat(records)) << c.said;
  }
}

TEST_F(LibraryTest, NewRecordsTakeTheFirstGoodRecordsMarksAndNothingElseChanges) {
  // Record 1 is damaged, so record 2's marks are the library's.
  const Bytes r1 = Record({0x00, 0x00, 0x00, 0x00}, 0x11, 1);
  // The marks in question are the byte after the three fixed ones and the last byte, here 07 and
  // 5A. The other two records carry different values, which shows from which one a new record took
  // its marks.
  const Bytes r2 = Record({0x0B, 0x34, 0x58, 0x07}, 0x5A, 2);
  const Bytes r3 = Record({0x0B, 0x34, 0x58, 0x01}, 0x22, 3);
  const Bytes names = Concat({Name("ONE"), Name("TWO"), Name("THREE")});
  const std::string image = BlackImage();
  // All dots set, then the four leading bytes and the last one put over them.
  Bytes black(577, 0xFF);
  black[0] = 0x0B, black[1] = 0x34, black[2] = 0x58, black[3] = 0x07, black[576] = 0x5A;

  Make({Name("ONE"), Name("TWO"), Name("THREE")}, {r1, r2, r3});
  ASSERT_EQ(Tool({"add", Sdr(), image, "four"}).code, 1);
  EXPECT_EQ(ReadBytes(Shp()), Concat({r1, r2, r3, black}));
  EXPECT_EQ(ReadBytes(Sdr()), Concat({names, Name("FOUR")}));

  Make({Name("ONE"), Name("TWO"), Name("THREE")}, {r1, r2, r3});
  // The replaced record is the damaged one. It takes the marks of record 2, not those it had, and
  // so comes out good.
  ASSERT_EQ(Tool({"replace", Sdr(), "1", image}).code, 1);
  EXPECT_EQ(ReadBytes(Shp()), Concat({black, r2, r3}));
  EXPECT_EQ(ReadBytes(Sdr()), names);

  Make({Name("ONE"), Name("TWO"), Name("THREE")}, {r1, r2, r3});
  const Result renamed = Tool({"rename", Sdr(), "2", "deux"});
  ASSERT_EQ(renamed.code, 0) << renamed.err;
  EXPECT_EQ(renamed.out, "picture 2 is now \"DEUX\" (was \"TWO\")\n");
  // A new name must leave the picture file with the same bytes, the damaged record included.
  EXPECT_EQ(ReadBytes(Shp()), Concat({r1, r2, r3}));
  EXPECT_EQ(ReadBytes(Sdr()), Concat({Name("ONE"), Name("DEUX"), Name("THREE")}));

  // No good record at all, and a new library: the usual marks.
  Bytes usual(577, 0xFF);
  // With no good record to copy from, both variable marks are zero.
  usual[0] = 0x0B, usual[1] = 0x34, usual[2] = 0x58, usual[3] = 0x00, usual[576] = 0x00;
  Make({Name("ONE")}, {r1});
  ASSERT_EQ(Tool({"add", Sdr(), image, "two"}).code, 1);
  EXPECT_EQ(ReadBytes(Shp()), Concat({r1, usual}));
  // The old files have to go first, because new refuses to make a library where one exists.
  fs::remove(Sdr());
  fs::remove(Shp());
  ASSERT_EQ(Tool({"new", Sdr()}).code, 0);
  ASSERT_EQ(Tool({"add", Sdr(), image, "one"}).code, 1);
  EXPECT_EQ(ReadBytes(Shp()), usual);
  EXPECT_EQ(ReadBytes(Sdr()), Name("ONE"));
}

// Tool calls the function it is given before a step on a file, with the step and the path. An
// error number returned there makes that step fail with that error, and 0 lets it go on. The cases
// reach into the making, writing, syncing and renaming of the new files, and after each of them
// the library must be as it was before.
TEST_F(LibraryTest, AFailedWriteLeavesBothFilesAsTheyWere) {
  struct Case {
    std::vector<std::string> command;  // after the library
    WriteStep step;
    const char* file;
    int err;
    // Where the system's words for the error are included, they must be those of the error number
    // in this case: ENOSPC gives "No space left on device".
    const char* said;
  } cases[] = {
      {{"add", "IMAGE", "new"},
       WriteStep::Create,
       "LIB.SHP",
       EACCES,
       "cannot make a new LIB.SHP in"},
      {{"add", "IMAGE", "new"},
       WriteStep::Write,
       "LIB.SHP",
       ENOSPC,
       "cannot write LIB.SHP: No space left on device"},
      {{"add", "IMAGE", "new"},
       WriteStep::Write,
       "LIB.SDR",
       EIO,
       "cannot write LIB.SDR: Input/output error"},
      {{"add", "IMAGE", "new"},
       WriteStep::Sync,
       "LIB.SDR",
       EIO,
       "cannot write LIB.SDR to the disk"},
      // The picture file is in place when the index fails: it is put back.
      {{"add", "IMAGE", "new"},
       WriteStep::Rename,
       "LIB.SDR",
       EACCES,
       "cannot put the new LIB.SDR in place"},
      // A removal writes the index first, and the picture file fails after it.
      {{"remove", "2"}, WriteStep::Write, "LIB.SHP", ENOSPC, "cannot write LIB.SHP"},
      {{"remove", "2"}, WriteStep::Rename, "LIB.SHP", EIO, "cannot put the new LIB.SHP in place"},
      {{"rename", "1", "x"},
       WriteStep::Write,
       "LIB.SDR",
       EDQUOT,
       "cannot write LIB.SDR: Disk quota exceeded"},
  };
  const std::string image = BlackImage();
  for (const Case& c : cases) {
    MakeFive();
    // Taken after the image is made, so that the image is in the list of entries both times.
    const Snapshot before = Take();
    const Result r = Tool(CommandOnLib(c.command, image), [&](WriteStep step, const fs::path& p) {
      // The path is compared by its last part, and that is the name of the library file itself,
      // not of a temporary one.
      return step == c.step && p.filename() == c.file ? c.err : 0;
    });
    ExpectRefusedAsItWas(r, c.said, before);
    // Success must not be announced before both files are in place.
    EXPECT_EQ(r.out, "") << c.said;
  }
}

// Two files cannot be replaced in one step, so a reader may come between the renames. The rule is
// that there are at no time more names than records. Adding a sixth picture puts the records
// first, giving 5 names and 6 records on the way; the other order would give 6 names and 5
// records. For a removal it is the index that has to go first.
TEST_F(LibraryTest, EveryNameHasItsRecordWhileTheFilesAreReplaced) {
  struct Case {
    std::vector<std::string> command;  // after the library
    std::vector<std::string> order;    // of the renames
  } cases[] = {
      {{"add", "IMAGE", "new"}, {"LIB.SHP", "LIB.SDR"}},
      {{"rename", "1", "x"}, {"LIB.SHP", "LIB.SDR"}},
      {{"move", "1", "2"}, {"LIB.SHP", "LIB.SDR"}},
      // Fewer records: the shorter index goes first.
      {{"remove", "2"}, {"LIB.SDR", "LIB.SHP"}},
  };
  const std::string image = BlackImage();
  for (const Case& c : cases) {
    MakeFive();
    std::vector<std::string> renamed;
    const Result r = Tool(CommandOnLib(c.command, image), [&](WriteStep step, const fs::path& p) {
      if (step == WriteStep::Rename) {
        // What a reader sees just before this rename.
        EXPECT_LE(ReadBytes(Sdr()).size() / 16, ReadBytes(Shp()).size() / 577) << c.command[0];
        // Noted at each rename, so that the order itself is checked and not only its effect on the
        // counts.
        renamed.push_back(p.filename().string());
      }
      return 0;
    });
    EXPECT_LE(r.code, 1) << r.err;
    EXPECT_EQ(renamed, c.order) << c.command[0];
    // The check inside the function runs before each rename, so the state after the last one is
    // looked at here.
    EXPECT_LE(ReadBytes(Sdr()).size() / 16, ReadBytes(Shp()).size() / 577) << c.command[0];
  }
}

TEST_F(LibraryTest, AnEditKeepsThePermissionsOfBothFiles) {
  MakeFive();
  // An edit puts new files in place of the old ones, so their permissions have to be carried over.
  // The two files get different ones here, so that copying those of one file to both would be
  // noticed.
  fs::permissions(Sdr(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::permissions(Shp(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  ASSERT_EQ(Tool({"remove", Sdr(), "1"}).code, 0);
  EXPECT_EQ(fs::status(Sdr()).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(fs::status(Shp()).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
}

TEST_F(LibraryTest, AReadOnlyFolderLeavesBothFilesAsTheyWere) {
  const fs::path lib = dir / "lib";
  fs::create_directory(lib);
  WriteBytes(lib / "LIB.SDR", Concat({Name("A")}));
  WriteBytes(lib / "LIB.SHP", GoodRecord(1));
  const std::string image = BlackImage();
  // The edit may run as another user, who has to get through this folder and read the image below.
  // Only the inner folder is closed to writing, so a refusal can come from nowhere else.
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(image, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::others_read);
  fs::permissions(lib, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

  // Root may write in any folder, so the edit runs as an ordinary user.
  const Result r = ToolInChild({"add", (lib / "LIB.SDR").string(), image, "b"}, [] {
    // The group is changed before the user, because a process that has given up root may no longer
    // change its group. A run that is not root to begin with needs no change. Root cannot be won
    // back afterwards, so this happens in a child process and not in the test's own.
    return geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0);
  });
  if (r.code == NotPrepared) GTEST_SKIP() << "this machine does not let root become another user";
  EXPECT_EQ(r.code, 2) << r.err;
  // The lock file beside the index is the first thing an edit makes.
  EXPECT_NE(r.err.find("cannot make the lock file .LIB.SDR.lock in " + lib.string() +
                       ": Permission denied"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(ReadBytes(lib / "LIB.SDR"), Concat({Name("A")}));
  EXPECT_EQ(ReadBytes(lib / "LIB.SHP"), GoodRecord(1));
  // Counted directly and not through Entries(), which would pass over a lock file. The folder
  // holds the two library files and nothing else.
  EXPECT_EQ(std::distance(fs::directory_iterator(lib), fs::directory_iterator()), 2);
}

TEST_F(LibraryTest, ARealWriteErrorAtEitherFileLeavesBothAsTheyWere) {
  // A file size limit makes write() itself fail (EFBIG, with SIGXFSZ
  // ignored) once a temporary grows past it. An addition writes the picture
  // file (6 records) first, a removal the index (64 bytes) first.
  struct Case {
    std::vector<std::string> command;  // after the library
    // Chosen to fall between the sizes of the files: an addition writes 6 x 577 = 3462 bytes of
    // pictures, a removal 64 of index and then 2308 of pictures. So 10 stops the index, while 1000
    // lets the index pass and stops the pictures.
    rlim_t limit;                      // bytes
    const char* said;
  } cases[] = {
      {{"add", "IMAGE", "new"}, 1000, "cannot write LIB.SHP: File too large"},
      {{"remove", "2"}, 10, "cannot write LIB.SDR: File too large"},
      // The index is written whole, the picture file after it fails.
      {{"remove", "2"}, 1000, "cannot write LIB.SHP: File too large"},
  };
  const std::string image = BlackImage();
  for (const Case& c : cases) {
    MakeFive();
    const Snapshot before = Take();
    const Result r = ToolInChild(CommandOnLib(c.command, image), [&] {
      // The hard limit is lowered with the soft one, and an ordinary process cannot raise it
      // again, so this too is done in the child.
      const rlimit limit{c.limit, c.limit};
      return signal(SIGXFSZ, SIG_IGN) != SIG_ERR && setrlimit(RLIMIT_FSIZE, &limit) == 0;
    });
    // Not skipped as in the test of the read-only folder: lowering a limit needs no privilege, so
    // a failure here is a real one.
    ASSERT_NE(r.code, NotPrepared) << c.said;
    ExpectRefusedAsItWas(r, c.said, before);
  }
}

TEST_F(LibraryTest, FilesThatDisagreeAreEditedOnlyWithForce) {
  const std::string image = BlackImage();
  Make({Name("A"), Name("B"), Name("C")}, {GoodRecord(1), GoodRecord(2)});
  const Result refused = Tool({"add", Sdr(), image, "d"});
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(refused.err.find("disagree; edit it with --force"), std::string::npos) << refused.err;
  // The refusal must come before any repair: the files still disagree in the same way.
  EXPECT_EQ(ReadBytes(Sdr()), Concat({Name("A"), Name("B"), Name("C")}));
  EXPECT_EQ(ReadBytes(Shp()), Concat({GoodRecord(1), GoodRecord(2)}));

  // Forced, picture 3 gets an empty picture so that the new one is number 4.
  const Result forced = Tool({"add", Sdr(), image, "d", "--force"});
  EXPECT_EQ(forced.code, 1) << forced.err;
  EXPECT_NE(forced.err.find("picture 3 had no picture: it is given an empty one"),
            std::string::npos)
      << forced.err;
  // The filler has the leading bytes of a good record and no dots. Without it the new record would
  // be the third and would go with the name "C", while its own name "D" had no picture.
  Bytes empty(577, 0);
  empty[0] = 0x0B, empty[1] = 0x34, empty[2] = 0x58;
  Bytes black(577, 0xFF);
  black[0] = 0x0B, black[1] = 0x34, black[2] = 0x58, black[3] = 0, black[576] = 0;
  EXPECT_EQ(ReadBytes(Sdr()), Concat({Name("A"), Name("B"), Name("C"), Name("D")}));
  EXPECT_EQ(ReadBytes(Shp()), Concat({GoodRecord(1), GoodRecord(2), empty, black}));
  // After the forced edit the files agree again, so list has nothing to warn of.
  EXPECT_EQ(Tool({"list", Sdr()}).code, 0);

  // Records without names: a name given to the last one fills the gap with blanks.
  Make({Name("A")}, {GoodRecord(1), GoodRecord(2), GoodRecord(3)});
  const Result renamed = Tool({"rename", "-f", Sdr(), "3", "c"});
  EXPECT_EQ(renamed.code, 1) << renamed.err;
  EXPECT_NE(renamed.out.find("picture 3 is now \"C\" (had no name)"), std::string::npos)
      << renamed.out;
  // Picture 2 had no name and gets sixteen blanks, since the name of picture 3 has to begin at
  // byte 32.
  EXPECT_EQ(ReadBytes(Sdr()), Concat({Name("A"), Name(""), Name("C")}));
  EXPECT_EQ(ReadBytes(Shp()), Concat({GoodRecord(1), GoodRecord(2), GoodRecord(3)}));

  // A short last record that an edit moves off the end is filled out.
  const Bytes part = Slice(GoodRecord(2), 0, 100);
  // Records are found by counting 577 bytes each. If the 100 bytes were moved to the front as they
  // are, the next record would begin at byte 100 and be read wrongly, so zeros fill the rest.
  Make({Name("A"), Name("B")}, {GoodRecord(1), part});
  ASSERT_EQ(Tool({"move", Sdr(), "2", "1", "--force"}).code, 1);
  Bytes filled = part;
  filled.resize(577, 0);
  EXPECT_EQ(ReadBytes(Shp()), Concat({filled, GoodRecord(1)}));
  EXPECT_EQ(ReadBytes(Sdr()), Concat({Name("B"), Name("A")}));
}

TEST_F(LibraryTest, ThePictureFileIsFoundWhateverItsCaseAndKeepsItsName) {
  // The index, the picture file and the path asked for each use a different case. The edit must
  // replace the two files it found and not make new ones named after the path that was typed.
  WriteBytes(dir / "Club.sdr", Concat({Name("A")}));
  WriteBytes(dir / "CLUB.shp", GoodRecord(1));
  const Result r = Tool({"add", dir / "club.SDR", BlackImage(), "b"});
  ASSERT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(Entries(), (std::set<std::string>{"CLUB.shp", "Club.sdr", "black.pbm"}));
  EXPECT_EQ(ReadBytes(dir / "Club.sdr"), Concat({Name("A"), Name("B")}));
  // Two whole records, 1154 bytes: the addition went into the file that was there.
  EXPECT_EQ(ReadBytes(dir / "CLUB.shp").size(), 2u * 577);
}

TEST_F(LibraryTest, NewMakesAnEmptyLibraryAndNeverOverwrites) {
  // Given without an ending, the name gets .SDR and .SHP from the tool.
  const Result made = Tool({"new", dir / "club"});
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_EQ(Entries(), (std::set<std::string>{"club.SDR", "club.SHP"}));
  EXPECT_TRUE(ReadBytes(dir / "club.SDR").empty());
  EXPECT_TRUE(ReadBytes(dir / "club.SHP").empty());
  const Result listed = Tool({"list", dir / "CLUB.SDR"});
  EXPECT_EQ(listed.code, 0) << listed.err;
  EXPECT_EQ(listed.out, "club.SDR and club.SHP: no pictures\n");

  struct Case {
    // Since libraries are found whatever their case, CLUB.sdr is the same library as club.SDR and
    // counts as existing, even where the file system would keep the two apart.
    std::string library;
    const char* said;
  } refused[] = {
      {dir / "CLUB.sdr", "already exists"},
      {dir / "club.txt", "a library's index ends in .SDR"},
      {dir / "my.club.sdr", "cannot hold a dot"},
      {dir / "none/CLUB.SDR", "no such folder"},
  };
  WriteBytes(dir / "other.shp", {});
  for (const Case& c : refused) {
    const Result r = Tool({"new", c.library});
    EXPECT_EQ(r.code, 2) << c.library;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.library << ": " << r.err;
  }
  // A picture file alone is enough to refuse.
  EXPECT_EQ(Tool({"new", dir / "OTHER.SDR"}).code, 2);
  // None of the refused commands may have left a file, not even the first of a pair.
  EXPECT_EQ(Entries(), (std::set<std::string>{"club.SDR", "club.SHP", "other.shp"}));
}

TEST_F(LibraryTest, AddReportsHowTheImageWasMade) {
  MakeFive();
  // The image is four times as wide as it is high. Its 88 dots are 0.733 inch wide, so the height
  // is 0.183 inch, and at 72 dots an inch that is 13.2, hence 13 dots. Grey 30 is darker than the
  // threshold of 40 and would set every dot, which --invert turns into none.
  std::vector<std::uint8_t> grey(200 * 50, 30);
  WriteBytes(dir / "wide.png", GreyPng(200, 50, grey));
  const Result r =
      Tool({"add", Sdr(), dir / "wide.png", "Club logo", "--threshold", "40", "--invert"});
  EXPECT_EQ(r.code, 1) << r.err;  // inverted dark grey has no dots
  EXPECT_EQ(
      r.out,
      "added picture 6 \"CLUB LOGO\": 200 x 50 pixels in 88 x 13 dots, threshold 40, inverted\n");
  EXPECT_NE(r.err.find("the picture has no dots"), std::string::npos) << r.err;

  dir.WriteFile("notes.txt", "not a picture");
  const Result bad = Tool({"add", Sdr(), dir / "notes.txt", "x"});
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.err.find("notes.txt: not an image this takes (PNG, JPEG, GIF, BMP, TIFF, WebP, "
                         "SVG or PBM)"),
            std::string::npos)
      << bad.err;
  // A file that is not there is reported in other words than one that was read and is no image.
  const Result gone = Tool({"replace", Sdr(), "1", dir / "none.png"});
  EXPECT_EQ(gone.code, 2);
  EXPECT_NE(gone.err.find("none.png: cannot be read"), std::string::npos) << gone.err;
}

}  // namespace
