// The first key after the cursor arrives in a field (EraseOnFirstKey) and a
// field filled to capacity moving on (AutoAdvance).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form_fixture.h"

namespace forms::testing {
namespace {

namespace keys = platform::keys;

using FirstKeyTest = FormTest;

// Any first key uses up the erasing, even a refused one: the '1' leaves OLD in place and the N
// after it is added at the end. Left moves the cursor from behind the D onto it, so the N is
// inserted there and gives OLND.
TEST_F(FirstKeyTest, EraseOnFirstKey) {
  struct Case {
    const char* name;
    std::uint16_t options;
    std::vector<platform::KeyCode> keys;
    const char* stored;
  };
  const Case cases[] = {
      {"first character replaces", OptionEraseOnFirstKey, {'N'}, "N"},
      {"later characters add", OptionEraseOnFirstKey, {'N', 'O'}, "NO"},
      {"End first keeps the text", OptionEraseOnFirstKey, {keys::End, 'N'}, "OLDN"},
      {"Left first keeps the text", OptionEraseOnFirstKey, {keys::Left, 'N'}, "OLND"},
      {"a refused character first keeps the text", OptionEraseOnFirstKey, {'1', 'N'}, "OLDN"},
      {"without the option", 0, {'N'}, "OLDN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set again for each case, before the field is declared, because F10 stored the last result in
    // name and binding loads what it finds there.
    name.Set("OLD");
    OneStringField(name, "@@@@@", c.options);
    Keys(c.keys);
    Keys({keys::F10});
    Run_Form(engine, 1);
    EXPECT_EQ(name.Text(), c.stored);
    Dispose_fields(engine);
  }
}

// The 8 typed on coming back replaces the 7; without a second erasing the number would be 78.
// Field 3 is entered and left without typing and keeps its text, so arriving alone erases nothing.
TEST_F(FirstKeyTest, EraseActsAgainInEveryFieldEntered) {
  name.Set("OLD");
  number = 42;
  note.Set("note");
  ThreeFields(EveryOptionButAutoAdvance);
  Keys({'x', keys::Enter, '7', keys::Enter, keys::ShiftTab, '8', keys::F10});
  Run_Form(engine, 1);
  EXPECT_EQ(name.Text(), "X");
  EXPECT_EQ(number, 8);
  EXPECT_EQ(note.Text(), "note");
}

// The third digit fills "###" and moves on by itself, so the n lands in field 3 with no Enter
// between them.
TEST_F(FirstKeyTest, AutoAdvanceInInsertModeMovesToNext) {
  ThreeFields(EveryOption);
  Keys({keys::Enter, '1', '2', '3', 'n', keys::F10});
  Run_Form(engine, 1);
  EXPECT_EQ(number, 123);  // validated and stored by the move
  EXPECT_EQ(note.Text(), "n");
  EXPECT_EQ(Table().CurrentField, 3);
}

// Field 2 is full on arrival, yet it takes an accepted character to move on. The refused x beeps
// and neither erases the 123 nor leaves the field.
TEST_F(FirstKeyTest, RefusedFirstCharacterInAFullFieldStays) {
  number = 123;
  ThreeFields(EveryOption);
  Keys({keys::Enter, 'x', keys::Esc});
  Run_Form(engine, 1);
  EXPECT_EQ(Table().CurrentField, 2);
  EXPECT_EQ(EngineBeeps(), 1);
}

// Ins switches to overwriting before the digits are typed. The cursor stays in field 2 after the
// third digit, so the n is tried there and refused.
TEST_F(FirstKeyTest, AutoAdvanceNeverInOverwriteMode) {
  ThreeFields(EveryOption);
  Keys({keys::Enter, keys::Ins, '1', '2', '3', 'n', keys::F10});
  Run_Form(engine, 1);
  EXPECT_EQ(number, 123);
  EXPECT_EQ(note.Text(), "");
  EXPECT_EQ(Table().CurrentField, 2);
  EXPECT_EQ(EngineBeeps(), 1);  // 'n' under '#'
}

TEST_F(FirstKeyTest, AutoAdvanceOnlyWithTheOption) {
  ThreeFields(EveryOptionButAutoAdvance);
  Keys({keys::Enter, '1', '2', '3', '4', keys::F10});
  Run_Form(engine, 1);
  EXPECT_EQ(number, 123);
  EXPECT_EQ(Table().CurrentField, 2);
  EXPECT_EQ(EngineBeeps(), 1);  // the fourth digit: the field is full
}

// Two Downs reach field 3, where the fifth character fills "*****" and follows the Next link of 0.
// Ending this way stores the note as well, and no key is left unread.
TEST_F(FirstKeyTest, AutoAdvanceOnAFieldWhoseNextIsZeroEndsTheForm) {
  ThreeFields(EveryOption);
  Keys({keys::Down, keys::Down, 'a', 'b', 'c', 'd', 'e'});
  Run_Form(engine, 1);  // ends without F10: the script has no more keys
  EXPECT_EQ(note.Text(), "abcde");
  EXPECT_EQ(backend().PendingInput(), 0u);
}

}  // namespace
}  // namespace forms::testing
