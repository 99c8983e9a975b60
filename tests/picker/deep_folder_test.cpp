// Alt-C in a folder whose path and pattern are longer than the dialog's
// 53-character field: the whole text is offered, scrolled within the field,
// and Enter lists that folder with its pattern.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picker/picker_state.h"
#include "picker_fixture.h"

namespace picker_test {
namespace {

namespace keys = platform::keys;
using picker::Settings;

constexpr char MoreLeft = '\x11', MoreRight = '\x10', Dot = '\xFA';

class DeepFolderTest : public PickerTest {
 protected:
  // Folders PART1/PART2/... of `levels` parts and then `last`, made on the
  // drive; the DOS path of the deepest, with its final backslash.
  std::string MakeDeep(const std::string& part, int levels, const std::string& last = "") {
    std::string rel, dos = "C:\\";
    for (int i = 1; i <= levels + (last.empty() ? 0 : 1); ++i) {
      const std::string name = i > levels ? last : part + std::to_string(i);
      rel += name + "/";
      dos += name + "\\";
    }
    drive.AddDir(rel);
    relPath = rel;
    return dos;
  }
  void StartIn(const std::string& dos) {
    SetCurrentDir(dos.substr(3, dos.size() - 4));
    Settings().StartOrder = 2;
  }
  // The dialog's field: the long box puts it at column 14 of row 6.
  std::string Field() const { return Text(14, 6, 53); }
  bool Beeped() {
    for (const auto& tone : backend().Tones()) {
      if (tone.hz == 800 && tone.ms == 200) return true;
    }
    return false;
  }

  std::string relPath;
};

TEST_F(DeepFolderTest, TheDialogHoldsTheWholeTextAndScrollsIt) {
  const std::string deep = MakeDeep("FOLDER0", 7);  // 66 characters
  StartIn(deep);
  const std::string text = deep + "*.SDR";  // 71
  PickUntilDry("*.sdr", {keys::AltC});
  EXPECT_EQ(Field(), MoreLeft + text.substr(text.size() - 51) + Dot) << Dump();
  PickUntilDry("*.sdr", {keys::AltC, keys::Home});
  EXPECT_EQ(Field(), text.substr(0, 52) + MoreRight) << Dump();
}

TEST_F(DeepFolderTest, EnterListsTheFolderWithItsPattern) {
  const std::string deep = MakeDeep("FOLDER0", 7);
  for (const char* file : {"A.SDR", "B.SDR", "C.ADD"}) drive.AddFile(relPath + file);
  struct Case {
    const char* what;
    std::vector<platform::KeyCode> keys;  // after Alt-C; Down, Enter then choose
    std::string chosen;
  };
  const Case cases[] = {
      {"unedited", {keys::Enter}, "A.SDR"},
      {"the pattern edited at the end",
       {keys::Backspace, keys::Backspace, keys::Backspace, 'a', 'd', 'd', keys::Enter},
       "C.ADD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart({});
    StartIn(deep);
    Push(keys::AltC);
    for (platform::KeyCode k : c.keys) Push(k);
    std::int16_t code = -1;
    EXPECT_EQ(Pick("*.sdr", {keys::Down, keys::Enter}, code), deep + c.chosen);
    EXPECT_EQ(code, picker::result::Chosen);
    EXPECT_FALSE(Beeped()) << "the listing was refused";
  }
}

// A directory of 80 characters with its pattern is more than a mask holds:
// unchanged it is the place already listed, changed it cannot be taken whole.
TEST_F(DeepFolderTest, AFolderAndPatternLongerThanAMask) {
  const std::string deep = MakeDeep("ABCDEFG", 8, "ABCD");  // 80 characters
  ASSERT_EQ(deep.size(), 80u);
  const std::string pathLine = MoreLeft + (deep + "*.sdr").substr(85 - 50);
  struct Case {
    const char* what;
    std::vector<platform::KeyCode> keys;  // after Alt-C
    bool beep;
  };
  const Case cases[] = {
      {"unedited", {keys::Enter}, false},
      {"edited", {keys::Backspace, keys::Enter}, true},
      {"cancelled", {'x', keys::Esc}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart({});
    StartIn(deep);
    Push(keys::AltC);
    for (platform::KeyCode k : c.keys) Push(k);
    PickUntilDry("*.sdr");
    EXPECT_EQ(Text(15, 7, 51), pathLine) << Dump();
    EXPECT_EQ(Beeped(), c.beep);
  }
}

}  // namespace
}  // namespace picker_test
