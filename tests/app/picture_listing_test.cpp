// F4: the numbered names of the library's index file.
#include "app/picture_listing.h"

#include <gtest/gtest.h>

#include "app/label_state.h"
#include "app_fixture.h"
#include "platform/dos/files.h"
#include "platform/input/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"

namespace app_test {
namespace {

using namespace platform::keys;

constexpr std::uint8_t YellowOnBlack = 0x0E, BlackOnBrown = 0x60, YellowOnBlue = 0x1E;
const std::string ClosingPrompt = " Press Any Key When Ready......";

// n names NAME0001, NAME0002, ... of 16 bytes each.
std::string Names(int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) {
    // Adding 10000 and dropping the first digit keeps the leading zeros: 7 becomes "10007" and
    // then "0007". The number has four digits whatever i is, so entry 10001 is named NAME0001
    // again. The entries follow each other without a separator.
    std::string name = "NAME" + std::to_string(10000 + i).substr(1);
    out += name + std::string(16 - name.size(), '.');
  }
  return out;
}

class PictureListingTest : public AppTest {
 protected:
  void SetUp() override { Prepare(); }
  // Writes the index, names it as the library and runs the listing. Keys must be queued before the
  // call, and after a run that stopped at a key Restart has to come first.
  RunResult List(const std::string& index) {
    WriteFile("LIB.SDR", index);
    app::Label().LibraryName.Set("LIB.SDR");
    return Run(app::ListPictureNames);
  }
  // Columns 30..50 of row y: the list area.
  std::string ListRow(int y) { return Text(30, y, 21); }
  // A pause and the closing prompt both stop a run with WaitingForKey; this tells them apart.
  bool PromptShown() { return ShowsCentred(23, ClosingPrompt); }
};

TEST_F(PictureListingTest, ShortFilesShowTheirLinesThenThePrompt) {
  // A full line, a full line with a short one after it, and no bytes at all. Exactly 16 bytes do
  // not start a second number, yet an empty file still shows the number 1.
  const struct {
    std::string index;
    std::string row6, row7;
  } cases[] = {
      {"ABCDEFGHIJKLMNOP", " 1-ABCDEFGHIJKLMNOP  ", std::string(21, ' ')},
      {"ABCDEFGHIJKLMNOPQRST", " 1-ABCDEFGHIJKLMNOP  ", " 2-QRST" + std::string(14, ' ')},
      {"", " 1-" + std::string(18, ' '), std::string(21, ' ')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.index.size()) + " bytes");
    Restart();
    ASSERT_EQ(List(c.index).stop, Stop::WaitingForKey);
    EXPECT_EQ(ListRow(6), c.row6);
    EXPECT_EQ(ListRow(7), c.row7);
    EXPECT_EQ(Attr(31, 6), YellowOnBlack);
    EXPECT_TRUE(PromptShown()) << Row(23);
    EXPECT_EQ(Attr(40, 23), BlackOnBrown);
    EXPECT_EQ(static_cast<std::uint8_t>(Row(5)[28]), 0xC9);  // list window (29, 5), double
    EXPECT_EQ(Attr(29, 5), YellowOnBlack);
    EXPECT_EQ(static_cast<std::uint8_t>(Row(22)[20]), 0xDA);  // prompt window (21, 22)
    EXPECT_EQ(Attr(21, 22), YellowOnBlue);
  }
}

TEST_F(PictureListingTest, EmptyLibraryNameListsLikeAnEmptyFile) {
  app::Label().LibraryName.Clear();
  ASSERT_EQ(Run(app::ListPictureNames).stop, Stop::WaitingForKey);
  EXPECT_EQ(ListRow(6), " 1-" + std::string(18, ' '));
  EXPECT_TRUE(PromptShown());
}

TEST_F(PictureListingTest, IndexThatCannotBeOpenedGivesNothingAtAll) {
  // A missing file, a missing folder and a name with a wildcard. The key queue is empty, so a
  // listing that asked for a key would stop with WaitingForKey instead of returning.
  for (const char* name : {"NOSUCH.SDR", "NO\\SUCH.SDR", "A*B.SDR"}) {
    SCOPED_TRACE(name);
    app::Label().LibraryName.Set(name);
    EXPECT_EQ(Run(app::ListPictureNames).stop, Stop::Returned);  // no key read
    EXPECT_EQ(platform::OpenWindowCount(), 0);
    EXPECT_EQ(platform::LastIoError(), 0);  // the failure is not left pending
  }
}

TEST_F(PictureListingTest, ReadOnlyIndexIsListed) {
  WriteFile("LIB.SDR", "READONLYPICTURE!");
  // With the write permission gone, an ordinary user can open the file only for reading, so the
  // listing must not ask for more.
  std::filesystem::permissions(Path("LIB.SDR"), std::filesystem::perms::owner_read);
  app::Label().LibraryName.Set("LIB.SDR");
  ASSERT_EQ(Run(app::ListPictureNames).stop, Stop::WaitingForKey);
  EXPECT_EQ(ListRow(6), " 1-READONLYPICTURE!  ");
}

TEST_F(PictureListingTest, NewestLineStaysOnTheBottomRowOnceTheListScrolls) {
  // Twenty names are 320 bytes, enough for one pause at 239 but not for a second at 478.
  Keys().PushKey(' ');  // the pause after 239 bytes
  ASSERT_EQ(List(Names(20)).stop, Stop::WaitingForKey);
  EXPECT_TRUE(PromptShown());
  EXPECT_EQ(ListRow(21), " 20-NAME0020........ ");
  EXPECT_EQ(ListRow(6), " 5-NAME0005........  ");
  EXPECT_EQ(ListRow(20), " 19-NAME0019........ ");
}

TEST_F(PictureListingTest, PausesEvery239BytesMidLine) {
  ASSERT_EQ(List(Names(20)).stop, Stop::WaitingForKey);
  EXPECT_FALSE(PromptShown());
  // 14 whole lines and 15 bytes of the 15th.
  EXPECT_EQ(ListRow(20), " 15-NAME0015....... " + std::string(1, ' '));
  // Before the list scrolls, line n stands on row n + 5.
  EXPECT_EQ(ListRow(19), " 14-NAME0014........ ");

  Restart();
  Keys().PushKey(' ');
  ASSERT_EQ(List(Names(40)).stop, Stop::WaitingForKey);  // the second pause, 239 bytes on
  EXPECT_FALSE(PromptShown());
  EXPECT_EQ(ListRow(21), " 30-NAME0030......   ");
}

TEST_F(PictureListingTest, FileOf239BytesNeedsAKeyForThePauseAndOneForThePrompt) {
  // Fifteen names are 240 bytes, and one is cut off. The pause falls on the very last byte and
  // still takes its own key before the prompt appears.
  const std::string index = Names(15).substr(0, 239);
  Keys().PushKey('a');
  ASSERT_EQ(List(index).stop, Stop::WaitingForKey);
  EXPECT_TRUE(PromptShown());

  Restart();
  Keys().PushKeys({'a', 'b'});
  EXPECT_EQ(List(index).stop, Stop::Returned);
  EXPECT_EQ(app::Label().ListingKey, 'b');
  EXPECT_EQ(platform::OpenWindowCount(), 0);
}

TEST_F(PictureListingTest, EscAtAPauseReturnsWithoutThePrompt) {
  const std::uint8_t before = platform::CharAt(35, 10);
  Keys().PushKeys({Esc, 'x'});
  EXPECT_EQ(List(Names(20)).stop, Stop::Returned);
  EXPECT_EQ(app::Label().ListingKey, Esc);
  EXPECT_EQ(platform::OpenWindowCount(), 0);
  EXPECT_EQ(platform::CharAt(35, 10), before);
  EXPECT_EQ(platform::ReadRawKey(), 'x');  // no second key was read
}

TEST_F(PictureListingTest, LastKeyReadIsKept) {
  const struct {
    std::vector<platform::KeyCode> keys;
    std::uint8_t listingKey;
  } cases[] = {
      {{'q', 31}, 31},
      {{31, 'q'}, 'q'},
      {{'q', 27}, 27},  // Esc at the closing prompt is just a key
  };
  // Sixteen names are 256 bytes: the first key answers the single pause and the second the closing
  // prompt. Esc is harmless only as the second, since at the pause it ends the listing.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.listingKey));
    Restart();
    for (platform::KeyCode k : c.keys) Keys().PushKey(k);
    EXPECT_EQ(List(Names(16)).stop, Stop::Returned);
    EXPECT_EQ(app::Label().ListingKey, c.listingKey);
  }
}

TEST_F(PictureListingTest, FunctionKeyAtAPauseAnswersThatPauseOnly) {
  Keys().PushKey(F1);
  ASSERT_EQ(List(Names(40)).stop, Stop::WaitingForKey);
  // The 640 bytes have two pauses. If part of F1 were left over, it would answer the second one
  // and the prompt would be up.
  EXPECT_FALSE(PromptShown());  // still at the second pause
  EXPECT_EQ(app::Label().ListingKey, 0);
}

TEST_F(PictureListingTest, FourDigitNumbersReachTheRightFrameColumn) {
  for (int i = 0; i < 66; ++i) Keys().PushKey(' ');  // 16000 bytes: 66 pauses
  ASSERT_EQ(List(Names(1000)).stop, Stop::WaitingForKey);
  EXPECT_TRUE(PromptShown());
  // The number takes 6 columns and the name 16, so the line fills columns 30 to 51 and its last
  // dot lies on the frame.
  EXPECT_EQ(Text(30, 21, 22), " 1000-NAME1000........");
}

TEST_F(PictureListingTest, FiveDigitNumbersStopAtTheRightFrameColumn) {
  // " 10001-" and 16 bytes are 23 columns: the last byte would land beside
  // the window, where closing it does not repair the screen.
  const std::string index = Names(10001);
  // 160016 bytes divided by 239 give 669 whole pauses; the 125 bytes left over cause no other.
  const int pauses = static_cast<int>(index.size()) / 239;
  const std::string before = Screen();
  const std::string beside = Text(52, 21, 1);
  for (int i = 0; i < pauses; ++i) Keys().PushKey(' ');
  ASSERT_EQ(List(index).stop, Stop::WaitingForKey);
  ASSERT_TRUE(PromptShown());
  // The number takes 7 columns, so only 15 of the 16 bytes fit up to column 51. Column 52 must
  // still show what it held before.
  EXPECT_EQ(Text(30, 21, 23), " 10001-NAME0001......." + beside);

  Restart();
  // One key more than there are pauses, for the closing prompt.
  for (int i = 0; i <= pauses; ++i) Keys().PushKey(' ');
  ASSERT_EQ(List(index).stop, Stop::Returned);
  platform::Present();
  EXPECT_EQ(Screen(), before);
}

TEST_F(PictureListingTest, ControlBytesInNamesAreGlyphsInsideTheList) {
  // CR, LF, BEL, ESC and backspace would move the console cursor or drive the
  // terminal; they must show as glyphs in their cells and leave the form whole.
  const std::string index = std::string(
                                "A\rB\nC\aD\x1b"
                                "E\bF",
                                10) +
                            std::string(6, '.');
  const std::string before = Screen();
  // Columns 1 to 28, left of the list window. A carriage return that moved the cursor would let
  // the following bytes land here.
  const std::string leftOfList = Text(1, 6, 28);
  ASSERT_EQ(List(index).stop, Stop::WaitingForKey);
  EXPECT_EQ(ListRow(6), " 1-" + index + "  ");
  EXPECT_EQ(Text(1, 6, 28), leftOfList);
  EXPECT_TRUE(Keys().Tones().empty());  // BEL is a glyph here, not a beep

  Restart();
  // The index is a single line of 16 bytes, so there is no pause and this key answers the prompt.
  Keys().PushKey(' ');
  ASSERT_EQ(List(index).stop, Stop::Returned);
  platform::Present();
  EXPECT_EQ(Screen(), before);
}

}  // namespace
}  // namespace app_test
