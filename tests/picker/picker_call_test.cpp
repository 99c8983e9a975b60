// How a call of the picker ends: its names, codes, and what it leaves on the
// screen and the cursor.
#include <gtest/gtest.h>

#include "picker/picker.h"
#include "picker/picker_state.h"
#include "picker_fixture.h"
#include "platform/heap.h"
#include "platform/screen/cursor.h"
#include "platform/screen/screen.h"
#include "platform/state.h"
#include "platform/text.h"

namespace picker_test {
namespace {

namespace keys = platform::keys;
using picker::Settings;

// Something on the screen and a visible cursor the picker must give back.
void PaintCallerScreen() {
  for (int y = 1; y <= platform::ScreenRows(); ++y) {
    platform::PutText(1, y, y % 16, (y + 3) % 8, std::string(80, static_cast<char>('A' + y)));
  }
  platform::PlaceCursor(7, 9);
  platform::SetCursorShape(platform::CursorShape::Block);
}

void ExpectCursorBack() {
  const platform::CursorState cursor = platform::GetCursor();
  EXPECT_EQ(cursor.x, 7);
  EXPECT_EQ(cursor.y, 9);
  EXPECT_EQ(cursor.shape, platform::CursorShape::Block);
}

class CallTest : public PickerTest {
 protected:
  // A call over the painted screen that must end with no name and with the
  // screen and the cursor exactly as it found them.
  void ExpectNoTrace(std::initializer_list<platform::KeyCode> keys, std::int16_t expectedCode) {
    PaintCallerScreen();
    const std::vector<std::uint8_t> before = Screen();
    std::int16_t code = -1;
    EXPECT_EQ(Pick("*.sdr", keys, code), "");
    EXPECT_EQ(code, expectedCode);
    EXPECT_EQ(Screen(), before);
    ExpectCursorBack();
  }
};

TEST_F(PickerTest, EnterOnAFileReturnsItsFullPath) {
  drive.AddFile("LABELS/ART.SDR", 10);
  SetCurrentDir("LABELS");
  std::int16_t code = -1;
  // ".." comes first in a subdirectory.
  EXPECT_EQ(Pick("*.sdr", {keys::Down, keys::Enter}, code), "C:\\LABELS\\ART.SDR");
  EXPECT_EQ(code, picker::result::Chosen);
}

TEST_F(CallTest, EscRestoresTheScreenAndTheCursorExactly) {
  drive.AddFile("ART.SDR");
  ExpectNoTrace({keys::Down, ' ', keys::Esc}, picker::result::Escaped);
}

TEST_F(PickerTest, RightButtonLeavesLikeEsc) {
  RestartWithMouse();
  drive.AddFile("ART.SDR");
  std::int16_t code = -1;
  EXPECT_EQ(Pick("*.sdr", {keys::MouseRightButton}, code), "");
  EXPECT_EQ(code, picker::result::Escaped);
}

TEST_F(PickerTest, CursorStaysHiddenWhileBrowsing) {
  drive.AddFile("ART.SDR");
  PickUntilDry("*.sdr");
  EXPECT_EQ(backend().Shape(), platform::CursorShape::Hidden);
}

TEST_F(PickerTest, EmptyListingShowsNoFilesThenThePromptAndEscGivesCode3) {
  drive.AddFile("OTHER.TXT");
  PickUntilDry("*.sdr");
  EXPECT_EQ(Text(15, 10, 13), "No files ... ");
  EXPECT_NE(RowText(5).find("  No files  - enter filename  "), std::string::npos) << Dump();

  std::int16_t code = -1;
  EXPECT_EQ(Pick("*.sdr", {keys::Esc}, code), "");
  EXPECT_EQ(code, picker::result::NothingEntered);
  // An empty line counts as nothing entered too.
  EXPECT_EQ(Pick("*.sdr", {keys::Enter}, code), "");
  EXPECT_EQ(code, picker::result::NothingEntered);
}

TEST_F(PickerTest, SelectDirectoriesReturnsTheDirectoryWithoutItsBackslash) {
  drive.AddDir("DATA");
  Settings().SelectDirectories = 1;
  std::int16_t code = -1;
  EXPECT_EQ(Pick("*.*", {keys::Enter}, code), "C:\\DATA");
  EXPECT_EQ(code, picker::result::Chosen);

  SetCurrentDir("DATA");
  EXPECT_EQ(Pick("*.*", {keys::Enter}, code), "C:");  // ".." of C:\DATA\ is the root
  EXPECT_EQ(code, picker::result::Chosen);
}

TEST_F(PickerTest, SelectDirectoriesListsDirectoriesEvenWithoutDirectoryChange) {
  drive.AddDir("DATA");
  Settings().SelectDirectories = 1;
  Settings().DirChangeEnabled = 0;
  std::int16_t code = -1;
  EXPECT_EQ(Pick("*.*", {keys::Enter}, code), "C:\\DATA");
}

TEST_F(PickerTest, WithoutRestoreOnExitTheBoxStaysButTheCursorComesBack) {
  drive.AddFile("ART.SDR");
  Settings().RestoreOnExit = 0;
  PaintCallerScreen();
  std::int16_t code = -1;
  Pick("*.sdr", {keys::Esc}, code);
  EXPECT_EQ(platform::CharAt(13, 5), 218);   // the box's top left corner
  EXPECT_EQ(platform::CharAt(15, 10), 'A');  // ART.SDR's row
  ExpectCursorBack();
}

TEST_F(CallTest, NoRoomForTheScreenCopyGivesCode2WithoutDrawing) {
  RestartWithHeap(25 * 160 - 8);
  drive.AddFile("ART.SDR");
  ExpectNoTrace({}, picker::result::NoMemory);
  EXPECT_EQ(platform::LargestFree(), 25u * 160 - 8);
}

TEST_F(CallTest, FirstListingOutOfMemoryRemovesTheBoxAndGivesCode2) {
  // The screen copy, and room for three entries of the ten.
  RestartWithHeap(25 * 160 + 3 * sizeof(picker::FileEntry));
  for (char c = '0'; c <= '9'; ++c) drive.AddFile(std::string("F") + c + ".SDR");
  Settings().RestoreOnExit = 0;  // the box goes all the same
  ExpectNoTrace({}, picker::result::NoMemory);
  EXPECT_EQ(platform::LargestFree(), platform::HeapSize());
}

TEST_F(PickerTest, AnEntryTakesThirtyTwoBytesAndAPassAsksForSixtyFour) {
  // Bytes free after the screen copy. A pass starts only with 64 free, and
  // each entry after the first only with 32 free; each entry takes 32. The
  // numbers are written out: they are what a small --heap is measured by.
  struct Case {
    int files;
    std::size_t free;
    bool listed;
  };
  const Case cases[] = {
      {1, 63, false},    // no room for a pass
      {1, 64, true},     // the entry, then 32 free to ask for the next
      {10, 351, false},  // ten entries leave 31: the next one cannot be asked for
      {10, 352, true},
  };
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.files) + " files, " + std::to_string(c.free) + " bytes free");
    RestartWithHeap(25 * 160 + c.free);
    for (; made < c.files; ++made)
      drive.AddFile(platform::Concat("F", std::to_string(made), ".SDR"));
    std::int16_t code = -1;
    Pick("*.sdr", {keys::Esc}, code);
    EXPECT_EQ(code, c.listed ? picker::result::Escaped : picker::result::NoMemory);
  }
}

TEST_F(PickerTest, LaterListingOutOfMemoryKeepsWhatItReadAndBrowsingGoesOn) {
  // Root: SUB alone. SUB: "..", then four of its ten files fit.
  RestartWithHeap(25 * 160 + 5 * sizeof(picker::FileEntry));
  for (char c = '0'; c <= '9'; ++c) drive.AddFile(std::string("SUB/F") + c + ".SDR");
  PickUntilDry("*.sdr", {keys::Enter});
  EXPECT_EQ(Text(15, 8, 17), "Matching files: 4") << Dump();

  std::int16_t code = -1;
  EXPECT_EQ(Pick("*.sdr", {keys::Enter, keys::Esc}, code), "");
  EXPECT_EQ(code, picker::result::Escaped);
  EXPECT_EQ(platform::LargestFree(), platform::HeapSize());
}

TEST_F(CallTest, UnreadableCurrentDirectoryGivesCode99AndLeavesTheScreen) {
  platform::State().dos.currentDrive = 'Q';  // a drive that is not there
  ExpectNoTrace({}, picker::result::NoCurrentDir);
}

TEST_F(PickerTest, EveryCallGivesItsMemoryBack) {
  drive.AddFile("ART.SDR");
  drive.AddDir("DATA");
  std::int16_t code = -1;
  Pick("*.sdr", {keys::F1, 'x', keys::Enter, keys::Esc}, code);
  EXPECT_EQ(platform::LargestFree(), platform::HeapSize());
  PickUntilDry("*.sdr", {keys::Down});  // left by the end of the script
  EXPECT_EQ(platform::LargestFree(), platform::HeapSize());
}

TEST_F(PickerTest, MonochromeDisplayTakesTheMonochromeColours) {
  RestartMonochrome();
  drive.AddDir("DATA");
  drive.AddFile("ART.SDR");
  EXPECT_EQ(Settings().FrameFg, 15);
  EXPECT_EQ(Settings().FrameBg, 0);
  EXPECT_EQ(Settings().KeyFg, 15);
  PickUntilDry("*.sdr");
  EXPECT_EQ(Attr(14, 10), 0x70);  // DATA, highlighted black on light grey
  EXPECT_EQ(Attr(14, 11), 0x0F);  // ART.SDR, white on black
  PickUntilDry("*.sdr", {keys::Down});
  EXPECT_EQ(Attr(14, 10), 0x07);  // a directory is light grey
}

TEST_F(PickerTest, InitPickerMakesSidewaysMouseMovesLessSensitive) {
  EXPECT_EQ(platform::State().mouseThreshold, 3);
}

}  // namespace
}  // namespace picker_test
