// Typed national characters in the list: their codes are also the mouse's
// (128..133) and extended keys', but typed they are only characters.
#include <gtest/gtest.h>

#include <string>

#include "picker/picker_state.h"
#include "picker_fixture.h"

namespace picker_test {
namespace {

namespace keys = platform::keys;
using picker::Settings;

class NationalKeysTest : public PickerTest {
 protected:
  // F01.SDR .. F12.SDR in one column, F03 highlighted.
  void ThreeDown() {
    RestartWithMouse();
    AddNumberedFiles(drive, 12);
    Push(keys::Down);
    Push(keys::Down);
  }
};

TEST_F(NationalKeysTest, TypedLettersNeitherMoveNorEndThePicker) {
  // e acute (mouse right), u umlaut (down), a grave (left button), a umlaut
  // (right button), C cedilla (up), o umlaut (Alt-T), a corner (Up), F1's line.
  const std::string typed = "\x82\x81\x85\x84\x80\x94\xc8\xbb";
  ThreeDown();
  Settings().TypedNamesEnabled = 0;
  PickUntilDry("*.sdr");
  const std::string before = Dump();
  for (const char c : typed) {
    SCOPED_TRACE("character " + std::to_string(static_cast<unsigned char>(c)));
    ThreeDown();
    Settings().TypedNamesEnabled = 0;
    backend().PushText(std::string(1, c));
    PickUntilDry("*.sdr");
    EXPECT_EQ(Dump(), before);
  }
}

TEST_F(NationalKeysTest, ATypedLetterBeginsAName) {
  ThreeDown();
  backend().PushText("\x82");
  PickUntilDry("*.sdr");
  EXPECT_NE(RowText(5).find("  Enter filename (or Esc)  "), std::string::npos) << Dump();
  EXPECT_EQ(Text(14, 6, 2), "\x82\xFA") << "the e acute is the name's first character";

  // Esc goes back to the list as it was; the mouse still moves in it.
  ThreeDown();
  backend().PushText("\x82\x1b");
  Push(keys::MouseDown);
  Push(keys::MouseRight);  // one column: nowhere to go
  PickUntilDry("*.sdr");
  EXPECT_EQ(Highlighted().substr(0, 3), "F04") << Dump();

  ThreeDown();
  backend().PushText("\x82t\x81.sdr\r");
  std::int16_t code = -1;
  EXPECT_EQ(picker::PickFile("*.sdr", code), "C:\\\x82T\x81.SDR");
  EXPECT_EQ(code, picker::result::Chosen);
}

}  // namespace
}  // namespace picker_test
