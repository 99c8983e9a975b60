// Checking a field when the cursor leaves it or the form is finished: the
// prompts on row 24, Esc reverting, other keys keeping the typing.
#include <gtest/gtest.h>

#include <string>

#include "form_fixture.h"

namespace forms::testing {
namespace {

namespace keys = platform::keys;

using ValidationTest = FormTest;

// Shown when the text does not read as a number, the empty text included. 99999999 still reads as
// one and gets the range prompt, while 99999999999, which does not fit in 32 bits, gets this one.
const std::string InvalidNumber = "Invalid number - press any key ... and make correction!";

// An odd remainder puts the extra blank on the right: a prompt of 69 characters gets 5 blanks
// before it and 6 after. The text must not exceed 80 characters, since the subtraction is
// unsigned.
std::string Centred(const std::string& text) {
  const std::size_t left = (80 - text.size()) / 2;
  return std::string(left, ' ') + text + std::string(80 - left - text.size(), ' ');
}

// Types text into the integer field (emptied first), presses Enter, and
// returns row 24 as shown while the prompt waits for its key.
class PromptTest : public ValidationTest {
 protected:
  // The script stops at Enter on purpose: the prompt asks for a key, finds none, and the exception
  // ends the run with row 24 still showing it. The engine is then left in the middle of a run, so
  // a form serves for one call.
  std::string PromptFor(const std::string& typed) {
    Keys({keys::AltD});
    Type(typed);
    Keys({keys::Enter});
    EXPECT_THROW(Run_Form(engine, 1), platform::ScriptExhausted);
    return backend().Row(24);
  }
};

TEST_F(PromptTest, InvalidAndOutOfRangeNumbers) {
  struct Case {
    const char* typed;
    std::int16_t min, max;
    std::string prompt;
  };
  // Limits of 0 and 0 set no range of their own; the check then takes 0 to 32767, which is why -5
  // fails there.
  const std::string range0To32767 =
      "Error value must be in the range 0 to 32767 - press any key & correct";
  const Case cases[] = {
      {"-5", 0, 0, range0To32767},
      {"600", 0, 500, "Error value must be in the range 0 to 500 - press any key & correct"},
      {"-101", -100, -1, "Error value must be in the range -100 to -1 - press any key & correct"},
      {"99999999", 0, 0, range0To32767},
      {"1.5", 0, 0, InvalidNumber},
      {"2E3", 0, 0, InvalidNumber},
      {"5-", 0, 0, InvalidNumber},
      {"-", 0, 0, InvalidNumber},
      {"", 0, 0, InvalidNumber},  // AcceptEmpty off
      {"99999999999", 0, 0, InvalidNumber},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "\"" << c.typed << "\" in " << c.min << ".." << c.max);
    // A fresh form each time: the thrown script leaves the form mid-run.
    engine = FormEngine{};
    // Twelve positions hold even the longest text, 11 digits, so it is the check on leaving that
    // refuses it and not the typing.
    OneIntegerField(number, "############", c.min, c.max, 0);
    const int beepsBefore = EngineBeeps();
    EXPECT_EQ(PromptFor(c.typed), Centred(c.prompt));
    // Columns 1 and 80 lie in the blanks around the centred text, so the prompt's colours must
    // cover the whole row.
    EXPECT_EQ(backend().AttrAt(1, 24), PromptAttr);
    EXPECT_EQ(backend().AttrAt(80, 24), PromptAttr);
    EXPECT_EQ(EngineBeeps() - beepsBefore, 1);
  }
}

// Turning the beep off silences only the tone; the check still refuses the text and the prompt
// still waits for a key.
TEST_F(PromptTest, PromptsAppearWithoutBeepsWhenBeepIsOff) {
  OneIntegerField(number, "###", 0, 0, 0);
  Set_Beep(engine, false);
  EXPECT_EQ(PromptFor("1.5"), Centred(InvalidNumber));
  EXPECT_TRUE(backend().Tones().empty());
}

TEST_F(ValidationTest, EscAtThePromptRevertsToTheStoredValue) {
  number = 42;
  OneIntegerField(number, "###", 0, 100, 0);
  // Something must stand on row 24 before the prompt covers it, to show that both its text and its
  // colours come back.
  platform::PutText(1, 24, 7, 0, "status line");
  // The first Esc answers the prompt and puts "42" back in the field; it does not end the form,
  // which takes the second.
  Keys({keys::AltD, '-', '5', keys::Enter, keys::Esc});
  Keys({keys::Esc});  // Esc allowed: ends the form
  Run_Form(engine, 1);
  EXPECT_EQ(number, 42);
  EXPECT_EQ(Field(1).Value.Text(), "42");
  EXPECT_EQ(ScreenText(10, 5, 3), Pad("42~"));
  EXPECT_EQ(platform::GetCursor().x, 12);  // after the stored value
  EXPECT_EQ(ScreenText(1, 24, 11), "status line");
  EXPECT_EQ(platform::AttrAt(1, 24), Attr(7, 0));
}

TEST_F(ValidationTest, OtherKeyAtThePromptKeepsTheTyping) {
  number = 42;
  OneIntegerField(number, "###", 0, 100, 0);
  // The 'x' only dismisses the prompt and is not typed into the field. Esc then leaves without
  // storing, so the variable stays 42 while the field still holds "-5".
  Keys({keys::AltD, '-', '5', keys::Enter, 'x', keys::Esc});
  Run_Form(engine, 1);
  EXPECT_EQ(number, 42);
  EXPECT_EQ(Field(1).Value.Text(), "-5");
  EXPECT_EQ(ScreenText(10, 5, 3), Pad("-5~"));
}

TEST_F(ValidationTest, FailedMoveKeepsTheCursorInTheField) {
  ThreeFields(OptionBlankZero);
  Keys({keys::Enter});
  Type("1.5");
  // The blank answers the prompt. Had the refused Enter moved on all the same, the form would end
  // in field 3.
  Keys({keys::Enter, ' ', keys::Esc});
  Run_Form(engine, 1);
  EXPECT_EQ(Table().CurrentField, 2);
  EXPECT_EQ(number, 0);
}

TEST_F(ValidationTest, FinishKeyOnAFailingFieldPromptsThenBeepsAndGoesOn) {
  number = 7;
  OneIntegerField(number, "###", 0, 0, OptionEraseOnFirstKey);
  Keys({'-', '5', keys::F10, ' '});
  // Same run as the line above: the refused F10 leaves the form open, so these keys can correct
  // the text and finish.
  Keys({keys::AltD, '9', keys::F10});
  Run_Form(engine, 1);
  EXPECT_EQ(EngineBeeps(), 2);  // the prompt's beep, then the refused F10
  EXPECT_EQ(number, 9);
}

// Accepting an empty field bypasses the range as well: 0 is stored although the limits are 10 to
// 100.
TEST_F(ValidationTest, EmptyFieldWithAcceptEmptyStoresZero) {
  number = 42;
  OneIntegerField(number, "###", 10, 100, OptionAcceptEmpty);
  Keys({keys::AltD, keys::F10});
  Run_Form(engine, 1);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(EngineBeeps(), 0);
}

TEST_F(ValidationTest, NumbersInRangeAreStored) {
  struct Case {
    const char* typed;
    std::int16_t stored;
  };
  const Case cases[] = {{"500", 500}, {"0", 0}, {"007", 7}, {"-0", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // 123 is none of the expected results, so a value that was never stored shows up. The cases 0
    // and 500 sit on the limits, which belong to the range.
    number = 123;
    OneIntegerField(number, "###", 0, 500, 0);
    Keys({keys::AltD});
    Type(c.typed);
    Keys({keys::F10});
    Run_Form(engine, 1);
    EXPECT_EQ(number, c.stored);
    EXPECT_EQ(EngineBeeps(), 0);
    Dispose_fields(engine);
  }
}

// AcceptEmpty is off here too, but unlike an integer field an emptied string field passes, and its
// empty text replaces the "x".
TEST_F(ValidationTest, StringFieldsAlwaysPass) {
  name.Set("x");
  OneStringField(name, "*****", 0);
  Keys({keys::AltD, keys::F10});
  Run_Form(engine, 1);
  EXPECT_EQ(name.Text(), "");
  EXPECT_EQ(EngineBeeps(), 0);
}

}  // namespace
}  // namespace forms::testing
