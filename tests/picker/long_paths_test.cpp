// Paths that would not fit the picker's 80 characters: a cut path names
// another place, so such a place or name is refused with a beep.
#include <gtest/gtest.h>

#include "picker/picker_state.h"
#include "picker_fixture.h"
#include "platform/text.h"

namespace picker_test {
namespace {

namespace keys = platform::keys;
using picker::Settings;

// C:\ABCDEFG0\...\ABCDEFG7\ is 75 characters. In name order it holds "..",
// A.SDR (80 with its path), ABCD (80 with its backslash), LONGNAME.SDR and
// SUBDIRNM (both too long).
class LongPathTest : public PickerTest {
 protected:
  LongPathTest() {
    std::string dos;
    for (int i = 0; i < 8; ++i) {
      rel += "ABCDEFG" + std::to_string(i) + "/";
      dos += "ABCDEFG" + std::to_string(i) + "\\";
    }
    for (const char* file : {"A.SDR", "LONGNAME.SDR"}) drive.AddFile(rel + file);
    for (const char* dir : {"ABCD", "SUBDIRNM"}) drive.AddDir(rel + dir);
    deep = "C:\\" + dos;
    Fresh();
  }

  // A new session (no tones yet) in the deep directory.
  void Fresh() {
    Restart({});
    SetCurrentDir(deep.substr(3, deep.size() - 4));
    Settings().StartOrder = 2;
  }

  bool Beeped() {
    for (const auto& tone : backend().Tones()) {
      if (tone.hz == 800 && tone.ms == 200) return true;
    }
    return false;
  }

  std::string rel;   // host path of the deep directory, from the drive's root
  std::string deep;  // its DOS path
};

TEST_F(LongPathTest, EnterTakesOnlyWhatFits) {
  struct Case {
    const char* what;
    std::vector<platform::KeyCode> keys;
    std::uint8_t selectDirectories;
    std::string name;  // after "deep"; empty: nothing chosen
    std::int16_t code;
    bool beep;
  };
  const Case cases[] = {
      {"a file path of 80", {keys::Down, keys::Enter}, 0, "A.SDR", 0, false},
      {"a longer file path",
       {keys::Down, keys::Down, keys::Down, keys::Enter, keys::Esc},
       0,
       "",
       1,
       true},
      // Refused, the same listing goes on: three rows up is A.SDR.
      {"a directory too deep to enter",
       {keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter, keys::Up, keys::Up, keys::Up,
        keys::Enter},
       0,
       "A.SDR",
       0,
       true},
      {"a directory of 80 with its backslash",
       {keys::Down, keys::Down, keys::Enter},
       1,
       "ABCD",
       0,
       false},
      {"a directory too long to return",
       {keys::Down, keys::Down, keys::Down, keys::Down, keys::Enter, keys::Esc},
       1,
       "",
       1,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Settings().SelectDirectories = c.selectDirectories;
    for (platform::KeyCode k : c.keys) Push(k);
    std::int16_t code = -1;
    const std::string name = picker::PickFile("*.sdr", code);
    EXPECT_EQ(name, c.name.empty() ? "" : deep + c.name);
    EXPECT_LE(name.size(), 80u);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(Beeped(), c.beep);
  }
}

TEST_F(LongPathTest, ADirectoryThatFitsIsListed) {
  PickUntilDry("*.sdr", {keys::Down, keys::Down, keys::Enter});
  EXPECT_EQ(Text(15, 7, 51), platform::Concat("\x11", (deep + "ABCD\\*.sdr").substr(85 - 50)))
      << Dump();
  EXPECT_EQ(Highlighted().substr(0, 2), "..");
}

TEST_F(LongPathTest, ATypedNameThatDoesNotFitIsRefused) {
  backend().PushText("longname.sdr\r");
  backend().PushText("b.sdr\r");
  std::int16_t code = -1;
  EXPECT_EQ(picker::PickFile("*.sdr", code), deep + "B.SDR");
  EXPECT_EQ(code, picker::result::Chosen);
  EXPECT_TRUE(Beeped());

  // At the empty-list prompt the prompt comes back.
  Settings().DirChangeEnabled = 0;
  backend().PushText("longname.sdr\r\x1b");
  EXPECT_EQ(picker::PickFile("*.xyz", code), "");
  EXPECT_EQ(code, picker::result::NothingEntered);
  EXPECT_EQ(backend().PendingInput(), 0u);
}

TEST_F(LongPathTest, AStartDirectoryTooLongToListIsUnreadable) {
  drive.AddDir(rel + "ABCDE");
  SetCurrentDir(deep.substr(3) + "ABCDE");  // C:\... is 80 characters, 81 with the backslash
  std::int16_t code = -1;
  EXPECT_EQ(picker::PickFile("*.sdr", code), "");
  EXPECT_EQ(code, picker::result::NoCurrentDir);
}

}  // namespace
}  // namespace picker_test
