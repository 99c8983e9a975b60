/*
 * Drives ReadLine against a headless backend and checks what comes back: the text, the last key,
 * the tones, and the cells and cursor of the last frame. The tests queue their whole input before
 * the call and end it with Enter or Esc, because ReadLine runs on the test's own thread and
 * nothing can be pushed while it waits. Each case opens its own HeadlessSession, so keys and tones
 * of one case cannot reach the next.
 */
#include "platform/input/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless_backend.h"
#include "platform/screen/screen.h"

namespace platform {
namespace {

// ReadLine starts with the cursor after the text and in overwrite mode. Enter hands back the whole
// text upper-cased, the untouched start included, while Esc leaves the caller's string as it was.
TEST(LineEditorTest, EditingKeys) {
  using namespace keys;
  struct Case {
    const char* name;
    std::string start;
    int maxLen;
    std::vector<KeyCode> keys;
    std::string result;
    KeyCode lastKey;
    // Counts refused keys only. Moving or deleting at either end of the text does nothing and
    // stays silent.
    std::size_t beeps;
  };
  // Two cases traced: Left on "abc" puts the cursor on c, so Backspace takes b and "AC" remains.
  // With "ab", two Lefts reach a, the third is ignored, and z overwrites a to give "ZB". In a full
  // field of 4, overwriting at Home keeps the length and is allowed, but appending or inserting
  // would need a fifth place and beeps.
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
    // text goes in as the start value and comes out as the result, so it is set afresh for each
    // case.
    ReadLine(10, 5, c.maxLen, "", 0, text);
    EXPECT_EQ(text, c.result);
    EXPECT_EQ(LineReaderLastKey(), c.lastKey);
    // A wrong count leaves the whole test here, so the cases after it do not run.
    ASSERT_EQ(session.backend().Tones().size(), c.beeps);
    for (const ToneRecord& t : session.backend().Tones()) {
      EXPECT_EQ(t.hz, 500);
      EXPECT_EQ(t.ms, 50);
    }
  }
}

// Up beeps in the test above, so a mouse movement taken for a key would show as a tone, and one
// taken for a character would show in the text.
TEST(LineEditorTest, MouseEventsAreNeitherEditsNorRefusedKeys) {
  Settings withMouse;
  withMouse.mouse = true;
  HeadlessSession session(withMouse);
  HeadlessBackend& input = session.backend();
  input.PushMouse(40, 10, false, false);  // three rows up
  input.PushKey('a');
  // The button goes down here and up again in the next event, with no movement between.
  input.PushMouse(40, 10, true, false);  // a click
  input.PushMouse(40, 10, false, false);
  input.PushKey(keys::Enter);
  std::string text;
  ReadLine(10, 5, 8, "", 0, text);
  EXPECT_EQ(text, "A");
  EXPECT_TRUE(input.Tones().empty());
}

// Typed national characters share their codes with the mouse (128..133) and
// with extended keys (203 Left, 160 Alt-D): typed, they are characters, kept
// as they are, since only a to z are upper-cased.
TEST(LineEditorTest, TypedNationalCharactersAreTypedWithOrWithoutTheMouse) {
  for (const bool mouse : {false, true}) {
    SCOPED_TRACE(mouse ? "with the mouse" : "without the mouse");
    Settings settings;
    settings.mouse = mouse;
    HeadlessSession session(settings);
    HeadlessBackend& input = session.backend();
    // These two bytes must arrive as the single character 0x81. PushText below takes codes that
    // are already one byte per character.
    input.PushBytes("\xc3\xbc");                       // u umlaut in UTF-8, code 129
    input.PushText("m\x82\xcb\xa0");                   // e acute 130, a line 203, a acute 160
    if (mouse) input.PushMouse(40, 20, false, false);  // moved down: ignored
    input.PushKey(keys::Enter);
    std::string text;
    ReadLine(10, 5, 8, "", 0, text);
    // Only m changes. 0xCB and 0xA0 would have moved the cursor or cleared the field had they been
    // read as Left and Alt-D.
    EXPECT_EQ(text, "\x81M\x82\xcb\xa0");
    EXPECT_TRUE(input.Tones().empty());
  }
}

// Expected fields write the pad as '~' and the edge marks as '<' and '>'.
std::string Field(std::string_view picture) {
  std::string s(picture);
  for (char& c : s) {
    // Since these three characters are replaced wherever they stand, a picture cannot show them as
    // text.
    if (c == '~') c = '\xFA';
    if (c == '<') c = static_cast<char>(MoreLeftMark);
    if (c == '>') c = static_cast<char>(MoreRightMark);
  }
  return s;
}

// The field shows 10 cells of a text that may hold 30 characters. An edge mark covers the
// character in its cell, so the result is checked as well to prove that nothing hidden was lost.
TEST(LineEditorTest, ALongerTextScrollsSidewaysAndComesBackWhole) {
  using namespace keys;
  const std::string twenty = "abcdefghijklmnopqrst";
  const std::string full = "abcdefghijklmnopqrstuvwxyz1234";  // the capacity, 30
  struct Case {
    const char* name;
    std::string start;
    std::vector<KeyCode> keys;  // then Enter, unless they end in Esc
    std::string field;          // the 10 cells as the last key left them
    int cursorCell;             // 0-based
    std::string result;
    std::size_t beeps;
  };
  // With 20 letters and the cursor at the end, the view starts at index 11: the mark hides L, M to
  // T follow, and the cursor stands on the pad in cell 9. Nine Rights from Home reach index 9,
  // which the right mark covers, so the view moves by one and the cursor is in cell 8. At 30
  // characters there is no place after the text: the cursor stays on the last one, yet x is
  // refused and does not overwrite it.
  const Case cases[] = {
      {"the end in view, the start marked", twenty, {}, "<MNOPQRST~", 9, "ABCDEFGHIJKLMNOPQRST", 0},
      {"Home shows the start, the rest marked",
       twenty,
       {Home},
       "ABCDEFGHI>",
       0,
       "ABCDEFGHIJKLMNOPQRST",
       0},
      {"End goes back", twenty, {Home, End}, "<MNOPQRST~", 9, "ABCDEFGHIJKLMNOPQRST", 0},
      {"Right past the mark scrolls by one",
       twenty,
       {Home, Right, Right, Right, Right, Right, Right, Right, Right, Right},
       "<CDEFGHIJ>",
       8,
       "ABCDEFGHIJKLMNOPQRST",
       0},
      {"typing in the middle of a scrolled text",
       twenty,
       {Home, Right, Right, 'x'},
       "ABXDEFGHI>",
       3,
       "ABXDEFGHIJKLMNOPQRST",
       0},
      {"shrinking leaves no blank cells behind",
       twenty,
       {Backspace, Backspace, Backspace, Backspace, Backspace},
       "<HIJKLMNO~",
       9,
       "ABCDEFGHIJKLMNO",
       0},
      {"up to the capacity, then refused",
       full,
       {'x'},
       "<VWXYZ1234",
       9,
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234",
       1},
      {"inserting grows the text",
       twenty,
       {Home, Ins, 'a', 'b'},
       "ABABCDEFG>",
       2,
       "ABABCDEFGHIJKLMNOPQRST",
       0},
      {"a start beyond the capacity is cut",
       full + "56",
       {Home},
       "ABCDEFGHI>",
       0,
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234",
       0},
      {"Esc after edits leaves the text", twenty, {AltD, 'q', Esc}, "Q~~~~~~~~~", 1, twenty, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessSession session;
    HeadlessBackend& shown = session.backend();
    for (const KeyCode k : c.keys) shown.PushKey(k);
    // The empty test comes first because back() on an empty vector is undefined.
    if (c.keys.empty() || c.keys.back() != Esc) shown.PushKey(Enter);
    std::string text = c.start;
    // Here 10 is only the visible width and the last argument is the capacity. Calls without that
    // argument are limited by the width alone.
    ReadLine(10, 5, 10, "", 0, text, 30);
    // The last frame is the one the ending key was read on.
    const std::string field = shown.Row(5).substr(9, 10);
    // Screen columns count from 1 and the field starts at column 10, so column 19 is cell 9.
    const int cursor = shown.CursorX() - 10;
    EXPECT_EQ(field, Field(c.field));
    EXPECT_EQ(cursor, c.cursorCell);
    EXPECT_EQ(text, c.result);
    EXPECT_EQ(shown.Tones().size(), c.beeps);
  }
}

TEST(LineEditorTest, FieldIsBlackOnLightGreyPaddedWithMiddleDots) {
  HeadlessSession session;
  HeadlessBackend& shown = session.backend();
  shown.PushKey(keys::Enter);
  std::string text = "ab";
  ReadLine(5, 3, 6, "", 0, text);
  // Seven cells are read for a field of six: the blank at the end shows that the padding stops at
  // column 10.
  EXPECT_EQ(shown.Row(3).substr(4, 7), "AB\xFA\xFA\xFA\xFA ");
  EXPECT_EQ(shown.AttrAt(5, 3), 0x70);
  EXPECT_EQ(shown.AttrAt(10, 3), 0x70);
  // Column 11 is the first one past the field (5 + 6) and keeps the screen's own colours.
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
  // 218 and 217 are the upper left and lower right corners of a single-line box in the DOS
  // character set. The prompt ends just before the field, in columns 5 to 9, and the box goes
  // round both, from column 4 to column 14.
  EXPECT_EQ(CharAt(4, 4), 218);
  EXPECT_EQ(CharAt(14, 6), 217);
}

}  // namespace
}  // namespace platform
