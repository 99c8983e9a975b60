// Where the box stands, what its frame and header show, and the page model.
#include <gtest/gtest.h>

#include "picker/picker_state.h"
#include "picker_fixture.h"
#include "platform/screen/screen.h"

namespace picker_test {
namespace {

namespace keys = platform::keys;
using picker::Settings;

// ComputeLayout takes the settings and LongBox and fills in the edges, which include the frame.
// The long box is 55 columns wide, the short one 14 per column plus 2: 72 for five, 30 for two.
// The bottom frame is at ListTop + Rows + 1.
TEST_F(PickerTest, ComputeLayoutPlacesTheBox) {
  struct Case {
    const char* what;
    bool longBox;
    std::uint8_t wantedLeft, wantedTop, wantedRows, showHeader, shortColumns;
    int left, right, frameTop, listTop, frameBottom, rows;
  };
  // A zero asks for the default. The header puts the list four rows below the frame top. Left 40
  // becomes 26, as 26 + 54 = 80. Top 20 becomes 16, because eight rows and two frame lines then
  // end on row 25 and the header has to go. With 23 rows and a header, the box starts on row 1 and
  // 25 - 5 - 1 = 19 rows remain.
  const Case cases[] = {
      {"long box", true, 0, 0, 0, 1, 5, 13, 67, 5, 9, 18, 8},
      {"short box", false, 0, 0, 0, 1, 5, 4, 75, 5, 9, 18, 8},
      {"short box, two columns", false, 0, 0, 0, 1, 2, 25, 54, 5, 9, 18, 8},
      {"left 2", true, 2, 0, 0, 1, 5, 2, 56, 5, 9, 18, 8},
      {"left lowered to fit", true, 40, 0, 0, 1, 5, 26, 80, 5, 9, 18, 8},
      {"left above 80 centres", true, 81, 0, 0, 1, 5, 13, 67, 5, 9, 18, 8},
      {"top 15 moves up with its header", true, 0, 15, 0, 1, 5, 13, 67, 12, 16, 25, 8},
      {"top 20 leaves no room for the header", true, 0, 20, 0, 1, 5, 13, 67, 16, 16, 25, 8},
      {"top 24 is out of range", true, 0, 24, 0, 1, 5, 13, 67, 5, 9, 18, 8},
      {"15 rows", true, 0, 0, 15, 1, 5, 13, 67, 5, 9, 25, 15},
      {"24 rows is out of range", true, 0, 0, 24, 1, 5, 13, 67, 5, 9, 18, 8},
      {"no header", true, 0, 0, 0, 0, 5, 13, 67, 5, 5, 14, 8},
      {"23 rows and a header: fewer rows", true, 0, 0, 23, 1, 5, 13, 67, 1, 5, 25, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The settings are shared by all cases, so each one starts again from the defaults and sets
    // only its own values.
    Settings() = picker::DefaultSettings(false);
    Settings().WantedLeft = c.wantedLeft;
    Settings().WantedTop = c.wantedTop;
    Settings().WantedRows = c.wantedRows;
    Settings().ShowHeader = c.showHeader;
    Settings().ShortColumns = c.shortColumns;
    picker::PickerState s;
    s.LongBox = c.longBox;
    picker::ComputeLayout(s);
    EXPECT_EQ(s.Left, c.left);
    EXPECT_EQ(s.Right, c.right);
    EXPECT_EQ(s.FrameTop, c.frameTop);
    EXPECT_EQ(s.ListTop, c.listTop);
    EXPECT_EQ(s.FrameBottom, c.frameBottom);
    EXPECT_EQ(s.Rows, c.rows);
  }
}

TEST_F(PickerTest, LongBoxHeaderTextsStandWhereTheyShould) {
  drive.AddFile("ART.SDR", 123);
  PickUntilDry("*.sdr");
  const std::uint8_t key = 0x1E, frame = 0x17;  // yellow / light grey on blue
  struct Case {
    int x, y;
    std::string text;
    std::uint8_t attr;
  };
  // In the DOS character set 0x11 and 0xD9 are a left triangle and a corner, which together draw
  // the Enter key's arrow. Keys are yellow; their meanings have the frame's colour.
  const Case cases[] = {
      {15, 6, "F1", key},          {18, 6, "Help", frame},
      {33, 6, "\x11\xD9", key},    {36, 6, "Select", frame},
      {54, 6, "Space", key},       {60, 6, "Toggle", frame},
      {15, 7, "C:\\*.sdr", frame}, {15, 8, "Matching files: ", frame},
      {31, 8, "1", frame},         {50, 8, "Total bytes: 123", frame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Text(c.x, c.y, static_cast<int>(c.text.size())), c.text);
    EXPECT_EQ(Attr(c.x, c.y), c.attr);
  }
  EXPECT_EQ(Attr(15, 10), 0x30);  // the first entry highlighted, black on cyan
}

TEST_F(PickerTest, HeaderLeavesOutDisabledKeys) {
  drive.AddFile("ART.SDR");
  Settings().HelpEnabled = 0;
  Settings().ToggleEnabled = 0;
  PickUntilDry("*.sdr");
  EXPECT_EQ(Text(15, 6, 7), std::string(7, ' '));
  EXPECT_EQ(Text(54, 6, 12), std::string(12, ' '));
  // The remaining hint keeps its column and does not move into the gap.
  EXPECT_EQ(Text(36, 6, 6), "Select");
}

// Two cells of 14 and the frame make 30 columns, too few for the full header. Only the Enter hint
// stays, and the count is labelled "Files:".
TEST_F(PickerTest, CompactHeaderInANarrowShortBox) {
  drive.AddFile("ART.SDR");
  drive.AddDir("DATA");
  Settings().StartLong = 0;
  Settings().ShortColumns = 2;  // columns 25 to 54
  PickUntilDry("*.sdr");
  EXPECT_EQ(Text(27, 6, 2), "\x11\xD9");
  EXPECT_EQ(Text(30, 6, 6), "Select");
  EXPECT_EQ(Text(27, 7, 8), "C:\\*.sdr");
  EXPECT_EQ(Text(27, 8, 8), "Files: 1");
  EXPECT_EQ(Text(26, 10, 14), " DATA         ");
  EXPECT_EQ(Text(40, 10, 14), " ART.SDR      ");
}

TEST_F(PickerTest, ShortBoxCellsStartEvery14Columns) {
  AddNumberedFiles(drive, 6);
  Settings().StartLong = 0;
  PickUntilDry("*.sdr");
  // The cells start at columns 5, 19, 33, 47 and 61. Entries fill a row from left to right, so the
  // sixth one begins the second row.
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Text(5 + 14 * k, 10, 14), " F0" + std::to_string(k + 1) + ".SDR      ");
  }
  EXPECT_EQ(Text(5, 11, 14), " F06.SDR      ");
  EXPECT_EQ(Text(36, 8, 20), std::string(20, ' '));  // the short box is wide enough for all
}

TEST_F(PickerTest, FrameStylesEndPiecesAndShadows) {
  drive.AddFile("ART.SDR");
  struct Case {
    std::uint8_t style;
    std::uint8_t corner, leftEnd, rightEnd;
    bool shadow;
  };
  // Styles 6 to 9 repeat the lines of 1 to 4 and add a shadow; style 5 has blanks for lines and a
  // shadow. The end pieces belong to the line on row 9 between header and list.
  const Case cases[] = {
      {1, 218, 195, 180, false}, {2, 201, 204, 185, false}, {3, 214, 199, 182, false},
      {4, 213, 198, 181, false}, {5, ' ', ' ', ' ', true},  {6, 218, 195, 180, true},
      {7, 201, 204, 185, true},  {8, 214, 199, 182, true},  {9, 213, 198, 181, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style));
    Settings().FrameStyle = c.style;
    PickUntilDry("*.sdr");
    // These codes lie above 127 and char may be signed, so the number is cast to char before
    // comparing.
    EXPECT_EQ(Text(13, 5, 1)[0], static_cast<char>(c.corner));
    EXPECT_EQ(Text(13, 9, 1)[0], static_cast<char>(c.leftEnd));
    EXPECT_EQ(Text(67, 9, 1)[0], static_cast<char>(c.rightEnd));
    const std::uint8_t block = 219;
    // The shadow: column 68 from row 6 to 19, and row 19 from column 14.
    for (const auto& [x, y] : {std::pair{68, 6}, {68, 19}, {14, 19}, {67, 19}}) {
      SCOPED_TRACE("shadow at " + std::to_string(x) + "," + std::to_string(y));
      EXPECT_EQ(Text(x, y, 1)[0] == static_cast<char>(block), c.shadow);
      if (c.shadow) {
        EXPECT_EQ(Attr(x, y), 0x08);
      }
    }
    // The shadow lies one column right of the box and one row below it, so the cells beside the
    // top right and under the bottom left corner stay free.
    EXPECT_NE(Text(68, 5, 1)[0], static_cast<char>(block));
    EXPECT_NE(Text(13, 19, 1)[0], static_cast<char>(block));
  }
}

TEST_F(PickerTest, ALongPathKeepsItsEndBehindATriangle) {
  const std::string deep = "DIRNAME1/DIRNAME2/DIRNAME3/DIRNAME4/DIRNAME5/DIRNAME6";
  drive.AddDir(deep);
  SetCurrentDir("DIRNAME1\\DIRNAME2\\DIRNAME3\\DIRNAME4\\DIRNAME5\\DIRNAME6");
  // C:\DIRNAME1\...\DIRNAME6\*.SDR is 63 characters, the box 54 wide.
  const std::string path = "C:\\DIRNAME1\\DIRNAME2\\DIRNAME3\\DIRNAME4\\DIRNAME5\\DIRNAME6\\*.SDR";
  PickUntilDry("*.SDR");
  // The triangle and the last 50 characters fill columns 15 to 65, and column 66 stays blank. On
  // the frame line there is one more column, so 51 characters are kept up to the corner in column
  // 67.
  EXPECT_EQ(Text(15, 7, 51), "\x11" + path.substr(path.size() - 50)) << Dump();
  EXPECT_EQ(Text(66, 7, 1), " ");

  Settings().ShowHeader = 0;  // the path goes over the top frame line
  PickUntilDry("*.SDR");
  EXPECT_EQ(Text(15, 5, 52), "\x11" + path.substr(path.size() - 51)) << Dump();
  EXPECT_EQ(Text(67, 5, 1), "\xBF");
  EXPECT_EQ(Text(15, 6, 2), "..");  // the list starts right under it
}

TEST_F(PickerTest, WithoutHeaderTheListStartsUnderThePathLine) {
  drive.AddFile("ART.SDR");
  Settings().ShowHeader = 0;
  PickUntilDry("*.sdr");
  EXPECT_EQ(Text(13, 5, 12),
            "\xDA\xC4"
            "C:\\*.sdr\xC4\xC4");
  // The path shares the frame line on row 5, so entries start on row 6 and eight of them end on
  // row 13.
  EXPECT_EQ(Text(15, 6, 7), "ART.SDR");
  EXPECT_EQ(Text(13, 14, 1), "\xC0");  // bottom frame on row 14
  EXPECT_EQ(RowText(8).find("Matching"), std::string::npos);
}

TEST_F(PickerTest, ABoxPlacedLowMovesUpToEndOnTheLastRow) {
  drive.AddFile("ART.SDR");
  Settings().WantedTop = 20;
  PickUntilDry("*.sdr");
  EXPECT_EQ(Text(13, 25, 1), "\xC0");
  // ShowHeader is still on here, but a box ending on row 25 has no room for it, so the path moves
  // to the frame line.
  EXPECT_EQ(Text(13, 16, 1), "\xDA");
  EXPECT_EQ(Text(15, 16, 8), "C:\\*.sdr");
  EXPECT_EQ(Text(15, 17, 7), "ART.SDR");
}

TEST_F(PickerTest, LastPageTopFillsEveryRow) {
  picker::PickerState s;
  s.Columns = 5;
  s.Rows = 8;
  struct Case {
    int bottom, top;
  };
  // A page holds 8 * 5 = 40 entries and must start at the beginning of a row. With 41 to 45
  // entries there are nine rows, so the first one is skipped and the page starts at 6. With 40 or
  // fewer it starts at 1.
  for (const Case c : {Case{45, 6}, Case{42, 6}, Case{41, 6}, Case{40, 1}, Case{12, 1}}) {
    SCOPED_TRACE(c.bottom);
    s.BottomIndex = c.bottom;
    EXPECT_EQ(picker::LastPageTop(s), c.top);
  }
  s.Columns = 1;
  s.BottomIndex = 20;
  // With one column the page starts at 20 - 8 + 1 = 13.
  EXPECT_EQ(picker::LastPageTop(s), 13);
}

TEST_F(PickerTest, CtrlEndInTheShortBoxShowsAFullLastPage) {
  AddNumberedFiles(drive, 42);
  Settings().StartLong = 0;
  PickUntilDry("*.sdr", {keys::CtrlEnd});
  // The page starts at entry 6, so its last row starts at 6 + 35 = 41. F41 and F42 leave three
  // empty cells, 42 columns from column 33 on.
  EXPECT_EQ(Text(6, 10, 3), "F06");
  EXPECT_EQ(Text(6, 17, 3), "F41");
  EXPECT_EQ(Text(20, 17, 3), "F42");
  EXPECT_EQ(Text(33, 17, 42), std::string(42, ' '));
  EXPECT_EQ(Highlighted(), "F42.SDR");
}

TEST_F(PickerTest, ALastPageRowIsClearedOfWhatAFullerPageLeft) {
  AddNumberedFiles(drive, 42);
  Settings().StartLong = 0;
  // Page 1-40, then row 2 down: 6-45 would leave F46.. in the last row.
  PickUntilDry("*.sdr", {keys::PgDn, keys::PgUp, keys::CtrlEnd});
  EXPECT_EQ(Text(33, 17, 42), std::string(42, ' ')) << Dump();
}

TEST_F(PickerTest, SwitchingToTheShortBoxKeepsTheCurrentEntry) {
  AddNumberedFiles(drive, 45);
  // Ctrl-End and Up reach entry 44 in the long box before Space switches. On the short page from 6
  // on, 44 is 38 entries further: seven full rows and three cells.
  PickUntilDry("*.sdr", {keys::CtrlEnd, keys::Up, ' '});
  EXPECT_EQ(Text(6, 10, 3), "F06") << Dump();
  EXPECT_EQ(Highlighted(), "F44.SDR");
  EXPECT_EQ(Attr(48, 17), 0x30);  // fourth column, last row
  EXPECT_EQ(Text(4, 5, 1), "\xDA");

  // And back: the long page that holds entry 44.
  PickUntilDry("*.sdr", {keys::CtrlEnd, keys::Up, ' ', ' '});
  EXPECT_EQ(Highlighted().substr(0, 7), "F44.SDR");
  // The last long page of eight holds entries 38 to 45, so 44 is on it.
  EXPECT_EQ(Text(15, 10, 3), "F38");
  EXPECT_EQ(Text(4, 5, 1), " ");  // the short box is gone
}

TEST_F(PickerTest, ZoomGrowsTheBoxToItsBottomRowAndBack) {
  AddNumberedFiles(drive, 20);
  PickUntilDry("*.sdr", {keys::AltZ});
  // Zooming moves only the bottom edge: the list still starts on row 10 and now ends on row 24,
  // which makes 15 rows.
  EXPECT_EQ(Text(13, 25, 1), "\xC0");
  EXPECT_EQ(Text(15, 24, 3), "F15");

  // Unzoomed with the highlight below the new bottom: the page's last entry.
  PickUntilDry("*.sdr", {keys::AltZ, keys::PgDn, keys::CtrlHome, keys::Right, keys::Right,
                         keys::Right, keys::Right, keys::Right, keys::Right, keys::Right,
                         keys::Right, keys::Right, keys::Right, keys::Right, keys::AltZ});
  EXPECT_EQ(Text(13, 18, 1), "\xC0");
  EXPECT_EQ(Text(13, 25, 1), " ");
  // Eleven steps from F01 reach F12. The smaller box shows F01 to F08 again, so the highlight has
  // to move up to F08.
  EXPECT_EQ(Highlighted().substr(0, 7), "F08.SDR") << Dump();
}

TEST_F(PickerTest, ZoomDoesNothingWhenTheBoxEndsThereAlready) {
  AddNumberedFiles(drive, 20);
  // Fifteen rows already put the bottom frame at 9 + 15 + 1 = 25, so there is nothing left to grow
  // into.
  Settings().WantedRows = 15;
  ExpectNoEffect("*.sdr", {keys::Down}, {keys::AltZ});
  Settings().ZoomEnabled = 0;
  // Back at the default of eight rows there is room again, so now only the switched-off setting
  // can stop the zoom.
  Settings().WantedRows = 0;
  PickUntilDry("*.sdr", {keys::AltZ});
  EXPECT_EQ(Text(13, 18, 1), "\xC0");
}

TEST_F(PickerTest, TheShortBoxZoomsToo) {
  AddNumberedFiles(drive, 80);
  Settings().StartLong = 0;
  PickUntilDry("*.sdr", {keys::AltZ, keys::CtrlEnd});
  EXPECT_EQ(Text(4, 25, 1), "\xC0");
  EXPECT_EQ(Text(6, 10, 3), "F06") << Dump();  // 15 rows of 5: 6 to 80
  // Eighty entries make 16 rows of five and 15 fit, so the page starts at 6 and F80 ends up in the
  // fifth cell of row 24.
  EXPECT_EQ(Text(62, 24, 3), "F80");
}

}  // namespace
}  // namespace picker_test
