// Typing and editing inside the current field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form_fixture.h"

namespace forms::testing {
namespace {

namespace keys = platform::keys;

using TypingTest = FormTest;

// A case runs the form once on a three-position field and types a single character, so the stored
// text shows both whether the template let it in and what became of it: 'a' under "!!!" is stored
// as "A", 'x' under "###" leaves the field empty.
TEST_F(TypingTest, EachTemplateCharacterFiltersWhatMayBeTyped) {
  struct Case {
    const char* fieldTemplate;
    char typed;
    const char* stored;  // "" when the character is refused
  };
  const Case cases[] = {
      {"***", '5', "5"},
      {"***", 'a', "a"},
      {"***", '~', "~"},
      {"!!!", 'a', "A"},
      {"!!!", 'z', "Z"},
      {"!!!", '5', "5"},
      {"!!!", '{', "{"},
      {"###", 'x', ""},
      {"###", '7', "7"},
      {"###", '-', "-"},
      {"###", '.', "."},
      {"###", 'E', "E"},
      {"###", 'e', "e"},
      {"###", '+', ""},
      {"###", ' ', ""},
      {"@@@", ';', ";"},
      {"@@@", ' ', " "},
      {"@@@", 'q', "q"},
      {"@@@", 'Q', "Q"},
      {"@@@", '5', ""},
      {"@@@", '-', ""},
      {"@@@", ',', ","},
      // Typed national characters of code page 437: u umlaut (129), e acute
      // (130), a grave (133, no capital), a line (196) and a acute (160).
      {"***", '\x81', "\x81"},
      {"!!!", '\x81', "\x9a"},
      {"!!!", '\x82', "\x90"},
      {"!!!", '\x85', "\x85"},
      {"***", '\xc4', "\xc4"},
      {"!!!", '\xa0', "\xa0"},
      {"###", '\x81', ""},
      {"@@@", '\x82', ""},
  };
  for (const Case& c : cases) {
    // The character goes through unsigned char because plain char may be signed: '\x81' would then
    // print as -127 instead of 129.
    SCOPED_TRACE(::testing::Message() << "character " << int{static_cast<unsigned char>(c.typed)}
                                      << " under " << c.fieldTemplate);
    // Without this a refused character could leave the previous case's text in the variable, where
    // empty text is expected.
    name.Clear();
    OneStringField(name, c.fieldTemplate, 0);
    // Beeps add up over the cases, so each case counts from its own start.
    const int beepsBefore = EngineBeeps();
    Type(std::string(1, c.typed));
    Keys({keys::F10});
    Run_Form(engine, 1);
    EXPECT_EQ(name.Text(), c.stored);
    // Finishing the empty string field with F10 adds no beep even with options 0, so a refused
    // character accounts for exactly one.
    EXPECT_EQ(EngineBeeps() - beepsBefore, std::string(c.stored).empty() ? 1 : 0);
    Dispose_fields(engine);
  }
}

TEST_F(TypingTest, EditingKeys) {
  struct Case {
    const char* name;
    std::vector<platform::KeyCode> keys;
    const char* stored;
    // The column is 10 plus the cursor's offset in the text: Left twice goes from 14 to 12, and
    // Backspace then removes the B and lands on 11. Six characters would give 16, but a full field
    // keeps the cursor on 15, its last position, so overwriting there with 'z' turns "ABCDxy" into
    // "ABCDxz".
    int cursorColumn;  // after the keys; the field starts at column 10
  };
  // The field holds "ABCD" in "******"; the cursor starts after the D.
  const Case cases[] = {
      {"typing appends", {'x'}, "ABCDx", 15},
      {"Backspace at the end", {keys::Backspace}, "ABC", 13},
      {"Backspace at the start", {keys::Home, keys::Backspace}, "ABCD", 10},
      {"Backspace inside", {keys::Left, keys::Left, keys::Backspace}, "ACD", 11},
      {"Del at the start", {keys::Home, keys::Del}, "BCD", 10},
      {"Del past the end", {keys::Del}, "ABCD", 14},
      {"Left inserts before", {keys::Left, 'x'}, "ABCxD", 14},
      {"Left stops at the start", {keys::Home, keys::Left, 'x'}, "xABCD", 11},
      {"Home then Right", {keys::Home, keys::Right, 'x'}, "AxBCD", 12},
      {"Right stops after the text", {keys::Right, keys::Right, 'x'}, "ABCDx", 15},
      {"End after Home", {keys::Home, keys::End}, "ABCD", 14},
      {"Alt-D empties", {keys::AltD, 'z'}, "z", 11},
      {"Ins overwrites", {keys::Home, keys::Ins, 'x', 'y'}, "xyCD", 12},
      {"overwrite at the end appends", {keys::Ins, 'x'}, "ABCDx", 15},
      {"insert fills to capacity", {'x', 'y'}, "ABCDxy", 15},
      {"insert into a full field beeps", {'x', 'y', 'z'}, "ABCDxy", 15},
      {"overwrite in a full field replaces", {'x', 'y', keys::Ins, 'z'}, "ABCDxz", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The run before stored its result in the variable, so each case puts the starting text back.
    name.Set("ABCD");
    OneStringField(name, "******", OptionAcceptEmpty);
    Keys(c.keys);
    Keys({keys::F10});
    Run_Form(engine, 1);
    EXPECT_EQ(name.Text(), c.stored);
    EXPECT_EQ(platform::GetCursor().x, c.cursorColumn);
    Dispose_fields(engine);
  }
}

// Three runs share one form, each starting from the text the last one stored. The literals take
// columns 10, 14 and 15, which leaves 11 to 13 and 16 to 18 for input.
TEST_F(TypingTest, CursorSkipsLiteralsHomeAndEnd) {
  name.Set("1234");
  OneStringField(name, "(***) ***", OptionAcceptEmpty);
  Keys({keys::Home});
  Keys({keys::F10});
  Run_Form(engine, 1);
  EXPECT_EQ(platform::GetCursor().x, 11);  // the first input position, after "("

  // Three Rights from column 11 reach the fourth input position, column 16, not the ")" on 14. The
  // 'x' goes in there and pushes the 4 on to 17, where the cursor follows.
  Keys({keys::Home, keys::Right, keys::Right, keys::Right, 'x', keys::F10});
  Run_Form(engine, 1);
  EXPECT_EQ(name.Text(), "123x4");
  EXPECT_EQ(platform::GetCursor().x, 17);  // past ") " after inserting at the fourth position

  Keys({keys::End, 'y', keys::F10});
  Run_Form(engine, 1);
  EXPECT_EQ(name.Text(), "123x4y");
  EXPECT_EQ(platform::GetCursor().x, 18);  // full: End stays on the last input position
  EXPECT_EQ(ScreenText(10, 5, 9), "(123) x4y");
}

TEST_F(TypingTest, AltDLeavesTheVariableAlone) {
  name.Set("KEEP");
  OneStringField(name, "*****", OptionAcceptEmpty);
  // Alt-D empties only the text being edited. Esc then ends the form without storing it, so the
  // screen shows an empty field while the variable keeps its value.
  Keys({keys::AltD, keys::Esc});
  Run_Form(engine, 1);
  EXPECT_EQ(name.Text(), "KEEP");
  EXPECT_EQ(ScreenText(10, 5, 5), Pad("~~~~~"));
}

TEST_F(TypingTest, InsertKeyTogglesTheCursorShape) {
  OneStringField(name, "*****", OptionAcceptEmpty);
  Keys({keys::Ins, keys::F10});
  Run_Form(engine, 1);
  EXPECT_EQ(platform::GetCursor().shape, platform::CursorShape::Block);
  EXPECT_FALSE(Table().InsertMode);
  // Insert mode outlasts a run: this one starts in the overwrite mode the first left behind, so a
  // single Ins brings the line cursor back.
  Keys({keys::Ins, keys::F10});
  Run_Form(engine, 1);
  EXPECT_EQ(platform::GetCursor().shape, platform::CursorShape::Line);
}

// A longer field that is full refuses an inserted character, but with one position there would be
// no way to type over the old text, so 'b' replaces the A.
TEST_F(TypingTest, SingleFullPositionIsReplacedInInsertMode) {
  name.Set("A");
  OneStringField(name, "!", OptionAcceptEmpty);
  Keys({'b', keys::F10});
  Run_Form(engine, 1);
  EXPECT_EQ(name.Text(), "B");
  EXPECT_EQ(EngineBeeps(), 0);
}

TEST_F(TypingTest, KeysWithoutAnActionBeep) {
  name.Set("AB");
  OneStringField(name, "*****", OptionAcceptEmpty);
  Keys({keys::F1, keys::PgUp, 200 /* Up, link 0: ends the form */});
  Run_Form(engine, 1);
  // F1 and PgUp account for both beeps; the Up that ends the run adds none.
  EXPECT_EQ(EngineBeeps(), 2);
  EXPECT_EQ(name.Text(), "AB");
}

}  // namespace
}  // namespace forms::testing
