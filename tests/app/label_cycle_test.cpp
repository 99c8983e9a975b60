// Start-up, the about screen, the checks after the form and the ways the
// main loop ends.
#include "app/label_cycle.h"

#include <gtest/gtest.h>

#include "app/about_screen.h"
#include "app/label_state.h"
#include "app_fixture.h"
#include "expected_stream.h"
#include "platform/input/keyboard.h"
#include "platform/screen/console.h"
#include "platform/screen/cursor.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"
#include "platform/speaker.h"

namespace app_test {
namespace {

using namespace platform::keys;

constexpr std::uint8_t BlackOnBlue = 0x10, YellowOnBlue = 0x1E, GreyOnBlack = 0x07;

class LabelCycleTest : public AppTest {
 protected:
  void SetUp() override { Prepare(); }
  bool printed_ = false;
  RunResult Cycle() {
    return Run([this] { printed_ = app::RunLabelCycle(); });
  }
};

TEST_F(AppTest, StartUpSwitchesTheLocksOffAndHidesTheCursorOnABlackScreen) {
  platform::SetCapsLock(true);
  platform::SetNumLock(true);
  platform::SetTextBackground(platform::colour::Blue);
  platform::PutText(1, 1, 14, 1, "left over");
  Prepare();
  EXPECT_FALSE(platform::CapsLock());
  EXPECT_FALSE(platform::NumLock());
  EXPECT_EQ(platform::GetCursor().shape, platform::CursorShape::Hidden);
  platform::Present();
  EXPECT_EQ(Row(1), std::string(80, ' '));
  EXPECT_EQ(Attr(1, 1) >> 4, platform::colour::Black);
}

TEST_F(LabelCycleTest, AboutScreenShowsTheTitleInItsWindowOverTheShade) {
  Keys().PushKey('x', 1000);
  const std::int64_t start = platform::NowMs();
  ASSERT_EQ(Run(app::ShowAboutScreen).stop, Stop::Returned);
  EXPECT_LT(platform::NowMs() - start, 1200);  // ended by the key

  // The backend still shows the frame of the pause.
  EXPECT_TRUE(ShowsCentred(6, "T E S S I V O"));
  EXPECT_TRUE(ShowsCentred(7, "Version 1.0"));
  EXPECT_TRUE(ShowsCentred(10, "Tessivo for use with"));
  EXPECT_TRUE(ShowsCentred(11, "Print Master .SDR Libraries."));
  for (int y : {12, 13, 14, 16, 17, 18}) {
    SCOPED_TRACE("row " + std::to_string(y));
    EXPECT_NE(Text(5, y, 71), std::string(71, ' '));  // the notice and contact lines
  }
  EXPECT_EQ(Attr(37, 6), YellowOnBlue);
  EXPECT_EQ(static_cast<std::uint8_t>(Row(4)[3]), 0xDA);    // single frame at (4, 4)
  EXPECT_EQ(static_cast<std::uint8_t>(Row(20)[75]), 0xD9);  // and (76, 20)
  EXPECT_EQ(Attr(4, 4), YellowOnBlue);
  for (auto [x, y] : {std::pair{1, 1}, {80, 25}, {3, 10}, {77, 10}, {40, 21}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    EXPECT_EQ(static_cast<std::uint8_t>(Row(y)[static_cast<std::size_t>(x - 1)]), 177);
    EXPECT_EQ(Attr(x, y), BlackOnBlue);
  }
  EXPECT_EQ(platform::OpenWindowCount(), 0);
}

TEST_F(LabelCycleTest, AboutScreenWaitsAboutTwentyFiveSecondsAndKeepsNoKey) {
  const std::int64_t start = platform::NowMs();
  ASSERT_EQ(Run(app::ShowAboutScreen).stop, Stop::Returned);
  const std::int64_t waited = platform::NowMs() - start;
  EXPECT_GE(waited, 24800);
  EXPECT_LE(waited, 25000);

  // A key that ends the about screen is not typed into the form.
  Keys().PushKey('Q');
  Run(app::ShowAboutScreen);
  EXPECT_EQ(Cycle().stop, Stop::WaitingForKey);
  EXPECT_EQ(Text(40, 8, 3), "\xFA\xFA\xFA");
}

TEST_F(LabelCycleTest, FirstFailedCheckGivesItsNoticeAndNothingIsPrinted) {
  MakeLibrary("ART", {TestPicture(1)});
  const struct {
    const char* library;
    const char* number;
    const char* count;
    const char* notice;
  } cases[] = {
      {"", "", "", "You Must Enter A Library Name"},
      {"", "5", "2", "You Must Enter A Library Name"},
      {"ART.SDR", "", "2", "You Must Enter A Graphic Number"},
      {"ART.SDR", "1", "", "You Must Enter Number Of Labels"},
      {"NOSUCH.SDR", "1", "2", "File Name Bad. Enter New Name"},
      {"PICS\\ART.SDR", "1", "2", "File Name Bad. Enter New Name"},  // no such folder
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.library) + "/" + c.number + "/" + c.count);
    const std::size_t tonesBefore = Keys().Tones().size();
    // The second cycle starts afresh, so the library field is cleared first.
    Keys().PushKey(AltD);
    TypeLabel(c.library, c.number, c.count, "Ann", "1 Elm St", "Salem");
    ASSERT_EQ(Cycle().stop, Stop::Returned);
    EXPECT_FALSE(printed_);
    EXPECT_TRUE(ShowsCentred(15, c.notice)) << Row(15);
    EXPECT_EQ(Attr(40, 15), GreyOnBlack);
    EXPECT_EQ(static_cast<std::uint8_t>(Row(13)[19]), 0xDA);  // the box at (20, 13)
    EXPECT_EQ(static_cast<std::uint8_t>(Row(17)[59]), 0xD9);  // to (60, 17)
    const std::vector<platform::ToneRecord>& tones = Keys().Tones();
    ASSERT_EQ(tones.size(), tonesBefore + 2);
    EXPECT_EQ(tones[tonesBefore].hz, 800);
    EXPECT_EQ(tones[tonesBefore].ms, 150);
    EXPECT_EQ(tones[tonesBefore + 1].hz, 600);
    EXPECT_EQ(tones[tonesBefore + 1].ms, 100);
    EXPECT_EQ(platform::OpenWindowCount(), 0);
    EXPECT_EQ(PrinterBytes(), "");
  }
}

TEST_F(LabelCycleTest, NoticeWaitsAboutFiveSecondsOrForAKeyItConsumes) {
  TypeLabel("", "", "", "", "", "");
  const std::int64_t start = platform::NowMs();
  ASSERT_EQ(Cycle().stop, Stop::Returned);
  const std::int64_t waited = platform::NowMs() - start;
  // The beep (250 ms) and a pause of 49 steps of 100 ms.
  EXPECT_GE(waited, 4900);
  EXPECT_LE(waited, 5200);

  TypeLabel("", "", "", "", "", "");
  Keys().PushKey('Z');  // ends the notice; must not reach the next form
  ASSERT_EQ(Cycle().stop, Stop::Returned);
  EXPECT_EQ(Cycle().stop, Stop::WaitingForKey);
  EXPECT_EQ(Text(40, 8, 3), "\xFA\xFA\xFA");
}

TEST_F(LabelCycleTest, NextCycleKeepsOnlyTheLibraryName) {
  TypeLabel("nosuch.sdr", "12", "3", "Ann Smith", "1 Elm St", "Salem");
  ASSERT_EQ(Cycle().stop, Stop::Returned);
  EXPECT_TRUE(ShowsCentred(15, "File Name Bad. Enter New Name"));

  ASSERT_EQ(Cycle().stop, Stop::WaitingForKey);
  EXPECT_EQ(Text(40, 8, 11), "NOSUCH.SDR\xFA");
  for (int y : {10, 12}) EXPECT_EQ(Text(40, y, 3), "\xFA\xFA\xFA") << "row " << y;
  for (int y : {14, 16, 18}) EXPECT_EQ(Text(40, y, 30), std::string(30, '\xFA')) << "row " << y;
  const app::LabelState& s = app::Label();
  EXPECT_EQ(s.LibraryName.Text(), "NOSUCH.SDR");
  EXPECT_EQ(s.PictureNumber, 0);
  EXPECT_EQ(s.LabelCount, 0);
  for (const app::Line& line : s.LabelText) EXPECT_TRUE(line.Empty());
  EXPECT_TRUE(s.PictureFileName.Empty());
}

TEST_F(LabelCycleTest, ManyPrintedCyclesLeaveNoWindowBehind) {
  MakeLibrary("ART", {TestPicture(1)});
  for (int i = 0; i < 12; ++i) {
    Keys().PushKey(AltD);
    TypeLabel("ART.SDR", "1", "1", "Ann", "1 Elm St", "Salem");
    Keys().PushKey('n');  // the save offer
  }
  EXPECT_EQ(Run(app::RunMainLoop).stop, Stop::WaitingForKey);
  // Only the 13th cycle's title bar, hot-key bar and form window.
  EXPECT_EQ(platform::OpenWindowCount(), 3);
  std::string expected;
  for (int i = 0; i < 12; ++i) {
    expected +=
        ExpectedJob(ExpectedLabel(TestPicture(1), AddressBeside("Ann", "1 Elm St", "Salem")));
  }
  EXPECT_TRUE(SameStream(PrinterBytes(), expected));
}

class MainLoopEndTest : public AppTest {
 protected:
  void SetUp() override {
    Prepare();
    MakeLibrary("ART", {TestPicture(1)});
    WriteFile("HOME.ADD", std::string(93, '\x05'));
  }
  // Stores the library name, opens the listing from the picture number
  // field and leaves it with key 31 at the closing prompt.
  void ListAndEndWith31() {
    Keys().PushText("ART.SDR");
    Keys().PushKey(Enter);
    Keys().PushKey(F4);
    Keys().PushKey(31);
  }
  void PushEnters(int n) {
    for (int i = 0; i < n; ++i) Keys().PushKey(Enter);
  }
};

TEST_F(MainLoopEndTest, KeyThirtyOneThenANoticeEndsTheProgram) {
  ListAndEndWith31();
  PushEnters(5);  // leaves the form with no picture number
  const RunResult result = Run(app::RunMainLoop);
  EXPECT_EQ(result.stop, Stop::Exited);
  EXPECT_EQ(result.exitCode, 0);
  // The screen is left as the cycle left it, every window closed: the shade
  // of the cycle's background (no video mode reset as with F10).
  for (int y = 1; y <= 25; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(Row(y), std::string(80, '\xB1'));
    EXPECT_EQ(Attr(1, y), 0x10);
  }
}

TEST_F(MainLoopEndTest, KeyThirtyOneThenPrintingGoesOn) {
  ListAndEndWith31();
  for (const char* text : {"1", "1", "Ann", "1 Elm St", "Salem"}) {
    Keys().PushText(text);
    Keys().PushKey(Enter);
  }
  Keys().PushKey('n');
  // The next cycle resets the key: a notice now does not end the program.
  TypeLabel("", "", "", "", "", "");
  EXPECT_EQ(Run(app::RunMainLoop).stop, Stop::WaitingForKey);
  EXPECT_NE(PrinterBytes(), "");
}

TEST_F(MainLoopEndTest, AddressLoadAfterTheListingClearsKeyThirtyOne) {
  ListAndEndWith31();
  Keys().PushKey(F6);
  Keys().PushKey(Enter);  // picks HOME.ADD, the only .add file
  PushEnters(5);
  Keys().PushKey(' ');  // ends the notice
  EXPECT_EQ(Run(app::RunMainLoop).stop, Stop::WaitingForKey);
  EXPECT_EQ(app::Label().ListingKey, 0);
}

}  // namespace
}  // namespace app_test
