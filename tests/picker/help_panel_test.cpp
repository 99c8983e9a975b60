// The F1 panel: where it stands, what it lists, and its title.
#include <gtest/gtest.h>

#include "picker/picker_state.h"
#include "picker_fixture.h"

namespace picker_test {
namespace {

namespace keys = platform::keys;
using picker::Settings;

// One matching file keeps the listing from being empty; with no match the picker goes to its name
// prompt instead.
class HelpPanelTest : public PickerTest {
 protected:
  HelpPanelTest() { drive.AddFile("ART.SDR"); }
};

TEST_F(HelpPanelTest, DefaultPanelRows) {
  PickUntilDry("*.sdr", {keys::F1});
  EXPECT_EQ(Text(13, 5, 1), "\xDA");
  EXPECT_EQ(Text(67, 18, 1), "\xD9");
  // The panel covers columns 13 to 67 and rows 5 to 18. Its title is centred in the bottom frame
  // line: 47 characters from column 17 leave four columns on each side. The key prompt is centred
  // in the top line in the same way.
  EXPECT_EQ(Text(17, 18, 47), " Current:  DOS in ASCENDING order (not zoomed) ") << Dump();
  EXPECT_EQ(Attr(17, 18), 0x1E);
  EXPECT_EQ(Text(31, 5, 19), " press any key ... ");
  // 0x97 is the panel's normal 0x17 with the blink bit 0x80 set.
  EXPECT_EQ(Attr(31, 5), 0x97);  // blinking
  struct Line {
    int y;
    std::string label, text;
  };
  const Line lines[] = {
      {7, "Alt-D", "sort in native DOS order"},
      {8, "Alt-N", "sort alphabetically by file Name"},
      {9, "Alt-E", "sort alphabetically by file Extension"},
      {10, "Alt-S", "sort by file Size"},
      {11, "Alt-T", "sort by date/Time of file"},
      {12, "Alt-O", "sort in ascending or descending Order"},
      {14, "Alt-Z", "toggle long/short box size"},
      {16, "Alt-C", "change to new drive/directory"},
      {17, "Alt-B", "backup to parent directory"},
  };
  // Labels take five columns from 17 on in yellow, and the texts follow from column 22 to the
  // frame in light grey.
  for (const Line& l : lines) {
    SCOPED_TRACE(l.label);
    EXPECT_EQ(Text(17, l.y, 5), l.label);
    EXPECT_EQ(Attr(17, l.y), 0x1E);
    EXPECT_EQ(Trim(Text(22, l.y, 45)), l.text);
    EXPECT_EQ(Attr(25, l.y), 0x17);
  }
  for (int y : {6, 13, 15}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(Text(14, y, 53), std::string(53, ' '));
  }
}

TEST_F(HelpPanelTest, AnyKeyClosesItAndIsUsedUp) {
  // "x" would open the name prompt if the panel passed it on.
  ExpectNoEffect("*.sdr", {keys::Down}, {keys::F1, 'x'});
}

TEST_F(HelpPanelTest, TitleShowsOrderDirectionAndZoom) {
  struct Case {
    std::vector<platform::KeyCode> keys;
    std::string title;
  };
  const Case cases[] = {
      {{keys::AltN, keys::AltO, keys::AltZ}, " Current:  NAME in DESCENDING order (Zoomed) "},
      {{keys::AltE}, " Current:  EXT in ASCENDING order (not zoomed) "},
      {{keys::AltS}, " Current:  SIZE in ASCENDING order (not zoomed) "},
      {{keys::AltT, keys::AltO}, " Current:  TIME in DESCENDING order (not zoomed) "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // These keys are queued before F1, so the order and zoom have changed by the time the panel
    // opens. The second case expects ascending and not zoomed again, so nothing may carry over
    // from the first.
    for (platform::KeyCode k : c.keys) Push(k);
    PickUntilDry("*.sdr", {keys::F1});
    // The title's length changes with its words and so does its column, hence the search through
    // the whole row. It stays on row 18 even when the box is zoomed.
    EXPECT_NE(RowText(18).find(c.title), std::string::npos) << Dump();
  }
}

TEST_F(HelpPanelTest, DisabledFeaturesLeaveTheirRowsOut) {
  Settings().SortEnabled = 0;
  Settings().ZoomEnabled = 0;
  Settings().DirChangeEnabled = 0;
  PickUntilDry("*.sdr", {keys::F1});
  EXPECT_EQ(Trim(Text(14, 8, 53)), "SORTING DISABLED") << Dump();
  // Rows of disabled features stay blank and the others do not close up. Row 8 is missing here
  // because it holds the notice.
  for (int y : {7, 9, 10, 11, 12, 14, 16, 17}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(Text(14, y, 53), std::string(53, ' '));
  }
}

TEST_F(HelpPanelTest, F1DoesNothingWhenHelpIsOff) {
  Settings().HelpEnabled = 0;
  ExpectNoEffect("*.sdr", {}, {keys::F1});
}

TEST_F(HelpPanelTest, PanelStaysOnTheScreen) {
  struct Case {
    const char* what;
    std::uint8_t wantedTop, wantedLeft, startLong;
    int x, y;
  };
  // The last case puts the long box at columns 26 to 80, while the panel opens at column 11 and
  // ends at 65.
  const Case cases[] = {
      {"a low box: the panel is centred", 15, 0, 1, 13, 4},
      {"the short box", 0, 0, 0, 4, 5},
      {"a box at the right", 0, 26, 1, 11, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings().WantedTop = c.wantedTop;
    Settings().WantedLeft = c.wantedLeft;
    Settings().StartLong = c.startLong;
    PickUntilDry("*.sdr", {keys::F1});
    EXPECT_EQ(Text(c.x, c.y, 1), "\xDA") << Dump();
    // The panel keeps its size of 55 by 14 wherever it stands, so the far corner is 54 columns and
    // 13 rows away.
    EXPECT_EQ(Text(c.x + 54, c.y + 13, 1), "\xD9");
  }
}

TEST_F(PickerTest, PopUpsWithoutMemoryForTheirScreenStayShut) {
  // 25 rows of 160 bytes, two for each of 80 cells, are one saved screen; sixteen entries come on
  // top. That leaves too little for a pop-up to save a second screen.
  RestartWithHeap(25 * 160 + 16 * sizeof(picker::FileEntry));
  drive.AddFile("ART.SDR");
  // The three keys try the help panel, the name prompt and the directory prompt in turn.
  ExpectNoEffect("*.sdr", {}, {keys::F1, 'a', keys::AltC});
  // At an empty listing the prompt counts as answered with nothing.
  std::int16_t code = -1;
  EXPECT_EQ(Pick("*.xyz", {}, code), "");
  EXPECT_EQ(code, picker::result::NothingEntered);
}

}  // namespace
}  // namespace picker_test
