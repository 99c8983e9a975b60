#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless_backend.h"
#include "platform/input/line_editor.h"
#include "platform/screen/screen.h"

namespace platform {
namespace {

TEST(LineEditorTest, EditingKeys) {
  using namespace keys;
  struct Case {
    const char* name;
    std::string start;
    int maxLen;
    std::vector<KeyCode> keys;
    std::string result;
    KeyCode lastKey;
    std::size_t beeps;
  };
  const Case cases[] = {
      {"typing at the end appends", "abc", 10, {'x', Enter}, "ABCX", Enter, 0},
      {"overwrite is the start mode", "abc", 10, {Home, 'x', Enter}, "XBC", Enter, 0},
      {"Ins switches to inserting", "abc", 10, {Home, Ins, 'x', Enter}, "XABC", Enter, 0},
      {"Ins twice overwrites again", "abc", 10, {Home, Ins, Ins, 'x', Enter}, "XBC", Enter, 0},
      {"Backspace removes before", "abc", 10, {Left, Backspace, Enter}, "AC", Enter, 0},
      {"Backspace at the start", "ab", 10, {Home, Backspace, Enter}, "AB", Enter, 0},
      {"Del removes under", "abc", 10, {Home, Del, Enter}, "BC", Enter, 0},
      {"Del at the end", "abc", 10, {Del, Enter}, "ABC", Enter, 0},
      {"Alt-D clears", "abc", 10, {AltD, 'q', Enter}, "Q", Enter, 0},
      {"Right stops at the end", "ab", 10, {Right, 'z', Enter}, "ABZ", Enter, 0},
      {"Left stops at the start", "ab", 10, {End, Left, Left, Left, 'z', Enter}, "ZB", Enter, 0},
      {"typed letters are upper-cased", "", 10, {'h', 'i', '.', Enter}, "HI.", Enter, 0},
      {"Esc leaves the text", "abc", 10, {'x', Esc}, "abc", Esc, 0},
      {"other keys beep", "a", 10, {F1, Up, Tab, Enter}, "A", Enter, 3},
      {"a full field refuses", "abcd", 4, {'x', Enter}, "ABCD", Enter, 1},
      {"a full field refuses inserts", "abcd", 4, {Home, Ins, 'x', Enter}, "ABCD", Enter, 1},
      {"a full field still overwrites", "abcd", 4, {Home, 'x', Enter}, "XBCD", Enter, 0},
      {"a longer start is cut", "abcdef", 4, {Enter}, "ABCD", Enter, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessSession session;
    for (const KeyCode k : c.keys) session.backend().PushKey(k);
    std::string text = c.start;
    ReadLine(10, 5, c.maxLen, "", 0, text);
    EXPECT_EQ(text, c.result);
    EXPECT_EQ(LineReaderLastKey(), c.lastKey);
    ASSERT_EQ(session.backend().Tones().size(), c.beeps);
    for (const ToneRecord& t : session.backend().Tones()) {
      EXPECT_EQ(t.hz, 500);
      EXPECT_EQ(t.ms, 50);
    }
  }
}

TEST(LineEditorTest, MouseEventsAreNeitherEditsNorRefusedKeys) {
  Settings withMouse;
  withMouse.mouse = true;
  HeadlessSession session(withMouse);
  HeadlessBackend& input = session.backend();
  input.PushMouse(40, 10, false, false);  // three rows up
  input.PushKey('a');
  input.PushMouse(40, 10, true, false);  // a click
  input.PushMouse(40, 10, false, false);
  input.PushKey(keys::Enter);
  std::string text;
  ReadLine(10, 5, 8, "", 0, text);
  EXPECT_EQ(text, "A");
  EXPECT_TRUE(input.Tones().empty());
}

TEST(LineEditorTest, WithoutAMouseTheSameCodesAreRefusedKeys) {
  HeadlessSession session;
  session.backend().PushBytes("\xc3\xa9");  // e acute, code 130
  session.backend().PushKey(keys::Enter);
  std::string text;
  ReadLine(10, 5, 8, "", 0, text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(session.backend().Tones().size(), 1u);
}

TEST(LineEditorTest, FieldIsBlackOnLightGreyPaddedWithMiddleDots) {
  HeadlessSession session;
  HeadlessBackend& shown = session.backend();
  shown.PushKey(keys::Enter);
  std::string text = "ab";
  ReadLine(5, 3, 6, "", 0, text);
  EXPECT_EQ(shown.Row(3).substr(4, 7), "AB\xFA\xFA\xFA\xFA ");
  EXPECT_EQ(shown.AttrAt(5, 3), 0x70);
  EXPECT_EQ(shown.AttrAt(10, 3), 0x70);
  EXPECT_EQ(shown.AttrAt(11, 3), 0x07);
  EXPECT_EQ(shown.CursorX(), 7) << "the cursor starts after the text";
  EXPECT_EQ(shown.CursorY(), 3);
}

TEST(LineEditorTest, PromptAndBoxWhenAsked) {
  HeadlessSession session;
  session.backend().PushKey(keys::Enter);
  std::string text;
  ReadLine(10, 5, 4, "Name:", 1, text);
  EXPECT_EQ(CharAt(5, 5), 'N');
  EXPECT_EQ(CharAt(9, 5), ':');
  EXPECT_EQ(CharAt(4, 4), 218);
  EXPECT_EQ(CharAt(14, 6), 217);
}

}  // namespace
}  // namespace platform
