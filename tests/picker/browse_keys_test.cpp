// The keys of the list: moving the highlight, paging, Enter, Esc and Alt-B.
#include <gtest/gtest.h>

#include <vector>

#include "picker/picker_state.h"
#include "picker_fixture.h"

namespace picker_test {
namespace {

namespace keys = platform::keys;
using picker::Settings;
using Keys = std::vector<platform::KeyCode>;

// The parentheses matter: with braces the two values would be taken as a list of two keys.
Keys Times(int n, platform::KeyCode k) { return Keys(static_cast<std::size_t>(n), k); }

// The left side is taken by value, so a shared prefix such as to8 stays unchanged and can start
// many cases.
Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The keys of a move count from the first entry, since every move is checked in a listing of its
// own.
struct Move {
  const char* what;
  Keys keys;
  int current, top;  // entry numbers: highlighted, first on the page
};

class NavigationTest : public PickerTest {
 protected:
  // The files and the box are set up once, then each move queues its keys and runs a pick until
  // they are used up. The highlight gives the current entry, and the name in the first place of
  // the list, on row 10, tells how far the page has scrolled.
  void Check(int files, bool longBox, const std::vector<Move>& moves) {
    RestartWithMouse();
    AddNumberedFiles(drive, files);
    Settings().StartLong = longBox ? 1 : 0;
    for (const Move& m : moves) {
      SCOPED_TRACE(m.what);
      for (platform::KeyCode k : m.keys) Push(k);
      PickUntilDry("*.sdr");
      const int firstName = longBox ? 15 : 6;
      EXPECT_EQ(Highlighted().substr(0, 3), Number(m.current)) << Dump();
      EXPECT_EQ(Text(firstName, 10, 3), Number(m.top));
    }
  }

 private:
  // Pads to two digits, so 7 gives "F07" and 12 gives "F12": the three characters compared on the
  // screen. It holds up to 99.
  static std::string Number(int i) { return (i < 10 ? "F0" : "F") + std::to_string(i); }
};

// Twelve entries in rows of five: 1 to 5, 6 to 10, 11 and 12. Down from 8 would be 13, so it
// stays; Home and End keep to the row, giving 6 and 10. The Right key runs on from 5 to 6, but the
// mouse stops at the edges of a row.
TEST_F(NavigationTest, ShortBoxOfTwelve) {
  const Keys to8 = Times(7, keys::Right);
  Check(
      12, false,
      {
          {"Right to 8", to8, 8, 1},
          {"Down with nothing below", to8 + Keys{keys::Down}, 8, 1},
          {"Right", to8 + Keys{keys::Right}, 9, 1},
          {"End", to8 + Keys{keys::End}, 10, 1},
          {"Home", to8 + Keys{keys::Home}, 6, 1},
          {"Up", to8 + Keys{keys::Up}, 3, 1},
          {"Up on the first row", Keys{keys::Right, keys::Up}, 2, 1},
          {"Down", Keys{keys::Right, keys::Down}, 7, 1},
          {"Left on the first entry", Keys{keys::Left}, 1, 1},
          {"End in the last column", Times(4, keys::Right) + Keys{keys::End}, 5, 1},
          {"End stops at the last entry", Times(10, keys::Right) + Keys{keys::End}, 12, 1},
          {"Home in the first column", Times(5, keys::Right) + Keys{keys::Home}, 6, 1},
          {"Ctrl-End with the last entry on the page", Keys{keys::CtrlEnd}, 12, 1},
          {"Ctrl-Home", Keys{keys::CtrlEnd, keys::CtrlHome}, 1, 1},
          {"PgDn on the last page", Keys{keys::PgDn}, 12, 1},
          {"PgUp on the first page", to8 + Keys{keys::PgUp}, 1, 1},
          {"mouse down and up", Keys{keys::MouseDown, keys::MouseDown, keys::MouseUp}, 6, 1},
          {"mouse right", to8 + Keys{keys::MouseRight}, 9, 1},
          {"mouse right in the last column", Times(4, keys::Right) + Keys{keys::MouseRight}, 5, 1},
          {"mouse right on the last entry", Times(11, keys::Right) + Keys{keys::MouseRight}, 12, 1},
          {"mouse left", to8 + Keys{keys::MouseLeft}, 7, 1},
          {"mouse left in the first column", Times(5, keys::Right) + Keys{keys::MouseLeft}, 6, 1},
      });
}

// A page holds eight rows of five, 40 entries, and scrolls by whole rows, so with 45 files the
// first entry shown is 1 or 6. PgDn adds 40 to the highlight, 2 becoming 42, but the page stops at
// 6, where the last row is in view. PgUp takes 40 off again: 45 becomes 5.
TEST_F(NavigationTest, ShortBoxOverSeveralPages) {
  const Keys to40 = Times(39, keys::Right);
  Check(45, false,
        {
            {"Right off the page scrolls a row", to40 + Keys{keys::Right}, 41, 6},
            {"mouse right never scrolls", to40 + Keys{keys::MouseRight}, 40, 1},
            {"Down off the page scrolls a row", Times(35, keys::Right) + Keys{keys::Down}, 41, 6},
            {"Left off the page scrolls back",
             Keys{keys::CtrlEnd, keys::Home} + Times(7, keys::Up) + Keys{keys::Left}, 5, 1},
            {"Ctrl-End", Keys{keys::CtrlEnd}, 45, 6},
            {"PgDn to the last page", Keys{keys::PgDn}, 41, 6},
            {"PgDn on the last page", Keys{keys::PgDn, keys::PgDn}, 45, 6},
            {"PgDn lifts the entry onto the last page", Keys{keys::Right, keys::PgDn}, 42, 6},
            {"PgUp", Keys{keys::CtrlEnd, keys::PgUp}, 5, 1},
            {"Ctrl-Home from the last page", Keys{keys::CtrlEnd, keys::CtrlHome}, 1, 1},
        });
}

// One column of eight entries, so the last page of 20 starts at 13. Home and End span the whole
// list here, not a row. Two PgDn take the highlight from 1 to 9 to 17 while the page goes to 9 and
// then only to 13; PgUp then takes 8 off both, giving 9 and 5.
TEST_F(NavigationTest, LongBox) {
  Check(20, true,
        {
            {"Down off the page", Times(8, keys::Down), 9, 2},
            {"End", Keys{keys::End}, 20, 13},
            {"Home after End", Keys{keys::End, keys::Home}, 1, 1},
            {"Home on the first page", Times(3, keys::Down) + Keys{keys::Home}, 1, 1},
            {"End on the last page", Keys{keys::End, keys::Up, keys::End}, 20, 13},
            {"PgDn", Keys{keys::PgDn}, 9, 9},
            {"PgDn past the end", Keys{keys::PgDn, keys::PgDn}, 17, 13},
            {"PgUp", Keys{keys::PgDn, keys::PgDn, keys::PgUp}, 9, 5},
            {"Up off the page", Keys{keys::PgDn, keys::Up}, 8, 8},
            {"Right and Left move by one", Keys{keys::Right, keys::Right, keys::Left}, 2, 1},
            {"mouse sideways does nothing", Keys{keys::Down, keys::MouseRight, keys::MouseLeft}, 2,
             1},
        });
}

TEST_F(PickerTest, EnterOnADirectoryListsItAndDotDotLeadsBack) {
  drive.AddDir("DATA");
  drive.AddFile("DATA/A.SDR");
  PickUntilDry("*.sdr", {keys::Enter});
  EXPECT_EQ(Text(15, 7, 13), "C:\\DATA\\*.sdr");
  EXPECT_EQ(Highlighted().substr(0, 2), "..");
  EXPECT_EQ(Text(15, 11, 5), "A.SDR");

  // This pick starts in the root again, so the first Enter opens DATA and the second takes the
  // ".." highlighted there. The blank after the mask shows that nothing of the longer path is left
  // on the line.
  PickUntilDry("*.sdr", {keys::Enter, keys::Enter});
  EXPECT_EQ(Text(15, 7, 9), "C:\\*.sdr ");
  EXPECT_EQ(Highlighted().substr(0, 4), "DATA");
}

TEST_F(PickerTest, LeftButtonChoosesLikeEnter) {
  RestartWithMouse();
  drive.AddFile("ART.SDR");
  std::int16_t code = -1;
  EXPECT_EQ(Pick("*.sdr", {keys::MouseLeftButton}, code), "C:\\ART.SDR");
  EXPECT_EQ(code, picker::result::Chosen);
}

TEST_F(PickerTest, LowerCaseKeysAreTakenAsUpperCase) {
  // Alt-B goes to the parent; a plain "b" is a typed name, never Alt-B.
  drive.AddFile("ART.SDR");
  std::int16_t code = -1;
  // No file B exists and ART.SDR is in the list, yet the typed name wins and comes back in upper
  // case with the directory in front.
  EXPECT_EQ(Pick("*.sdr", {'b', keys::Enter}, code), "C:\\B");
}

TEST_F(PickerTest, AltBGoesToTheParentButNotAboveTheRoot) {
  drive.AddDir("DATA");
  drive.AddFile("ART.SDR");
  drive.AddFile("DATA/B.SDR");
  // DATA comes first, so Down puts the highlight on ART.SDR. A new listing would start at DATA
  // again, which makes the unmoved highlight the proof that Alt-B did nothing in the root.
  PickUntilDry("*.sdr", {keys::Down, keys::AltB});
  EXPECT_EQ(Highlighted().substr(0, 7), "ART.SDR");  // nothing listed anew

  SetCurrentDir("DATA");
  PickUntilDry("*.sdr", {keys::AltB});
  EXPECT_EQ(Text(15, 7, 9), "C:\\*.sdr ");
  EXPECT_EQ(Highlighted().substr(0, 4), "DATA");

  // The current directory is still DATA, so with directory changes off the path line must stay
  // there.
  Settings().DirChangeEnabled = 0;
  PickUntilDry("*.sdr", {keys::AltB});
  EXPECT_EQ(Text(15, 7, 13), "C:\\DATA\\*.sdr");
}

TEST_F(PickerTest, BoxShapeAndOrderSurviveANewListing) {
  drive.AddDir("SUB");
  // Added out of order, so that A before B on the screen comes from the sorting and not from the
  // order of creation.
  for (const char* name : {"SUB/C.SDR", "SUB/A.SDR", "SUB/B.SDR"}) drive.AddFile(name);
  // The first three keys set the shape and order; Enter then opens SUB, the only entry, and its
  // listing must keep both. In the short box the names stand 14 columns apart, at 6, 20 and 34.
  PickUntilDry("*.sdr", {' ', keys::AltZ, keys::AltN, keys::Enter});
  EXPECT_EQ(Text(4, 25, 1), "\xC0");  // short and zoomed
  EXPECT_EQ(Text(6, 10, 2), "..");
  EXPECT_EQ(Text(20, 10, 5), "A.SDR");
  EXPECT_EQ(Text(34, 10, 5), "B.SDR");
}

}  // namespace
}  // namespace picker_test
