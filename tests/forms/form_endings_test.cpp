// Moving between fields and every way a form ends: F10, Esc, a link of 0,
// and erasing all entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form_fixture.h"

namespace forms::testing {
namespace {

namespace keys = platform::keys;

int leaves = 0;
void CountLeaves(std::uint8_t&, RefreshCode&) { ++leaves; }

class FormEndingTest : public FormTest {
 protected:
  // The test framework builds a new fixture for each test, so the count starts from 0 every time,
  // also in the classes derived from this one.
  FormEndingTest() { leaves = 0; }
};

TEST_F(FormEndingTest, MoveKeysFollowTheirLinks) {
  struct Case {
    const char* name;
    int from;
    platform::KeyCode key;
    int to;  // 0: the form ended
  };
  const Case cases[] = {
      {"Enter", 1, keys::Enter, 2},
      {"Tab", 1, keys::Tab, 2},
      {"Ctrl-Right", 2, keys::CtrlRight, 3},
      {"Down", 2, keys::Down, 3},
      {"Shift-Tab", 3, keys::ShiftTab, 2},
      {"Ctrl-Left", 2, keys::CtrlLeft, 1},
      {"Up", 2, keys::Up, 1},
      {"Enter on the last", 3, keys::Enter, 0},
      {"Up on the first", 1, keys::Up, 0},
      {"Shift-Tab on the first", 1, keys::ShiftTab, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new engine for each case, so that no table, mode or hook carries over from the one before.
    engine = FormEngine{};
    leaves = 0;
    ThreeFields(EveryOption);
    Set_Leave_Hook(engine, CountLeaves);
    // Emptied so that the 5 checked below can come only from this move and not from an earlier
    // case. A 5 that binding has already loaded into the field does no harm, because
    // EraseOnFirstKey replaces it.
    number = 0;
    name.Clear();
    note.Clear();
    Type("5");  // typed into the field left, to be stored by the move
    backend().PushKey(c.key);
    // A move that stays in the form needs an Esc to end the run, and Esc neither stores nor calls
    // the leave hook, so the count stays 1. Where the move itself ends the form nothing more is
    // queued; if it failed to, the run would throw ScriptExhausted.
    if (c.to != 0) Keys({keys::Esc});
    Run_Form(engine, c.from);
    EXPECT_EQ(leaves, 1);
    if (c.to != 0) {
      EXPECT_EQ(Table().CurrentField, c.to);
    }
    const std::string stored = c.from == 1   ? name.Text()
                               : c.from == 2 ? std::to_string(number)
                                             : note.Text();
    EXPECT_EQ(stored, "5");
    EXPECT_EQ(backend().PendingInput(), 0u);
  }
}

// The mouse codes cannot be scripted as keys; a key hook turns F9 into one.
platform::KeyCode mouseCode = 0;
// The engine acts on the key as the hook leaves it. Other keys pass unchanged, so the closing Esc
// still works.
void F9IsMouse(platform::KeyCode& key, std::uint8_t&, RefreshCode&) {
  if (key == keys::F9) key = mouseCode;
}

// The runs start in field 2, which has a neighbour on both sides, so the field reached tells the
// direction. The right button has to end the form without a further key.
TEST_F(FormEndingTest, MouseCodesActLikeTheirKeys) {
  struct Case {
    platform::KeyCode code;
    int to;  // 0: the form ended
  };
  const Case cases[] = {
      {keys::MouseUp, 1},    {keys::MouseDown, 3},       {keys::MouseLeft, 1},
      {keys::MouseRight, 3}, {keys::MouseLeftButton, 3}, {keys::MouseRightButton, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mouse code " << int{c.code});
    engine = FormEngine{};
    mouseCode = c.code;
    ThreeFields(EveryOption);
    Set_Key_Hook(engine, F9IsMouse);
    Keys({keys::F9});
    if (c.to != 0) Keys({keys::Esc});
    Run_Form(engine, 2);
    if (c.to != 0) {
      EXPECT_EQ(Table().CurrentField, c.to);
    }
    EXPECT_EQ(backend().PendingInput(), 0u);
  }
}

// The save-name prompt: Up and Previous lead back to the field itself,
// which stores it and goes on editing it (the cursor did not arrive anew).
TEST_F(FormEndingTest, MoveToTheCurrentFieldStoresAndKeepsEditing) {
  platform::CountedString<80> saveName;
  Create_Tables(engine, 2);
  Create_Fields(engine, 1);
  Set_Field_Options(engine, EveryOptionButAutoAdvance);
  Add_Field(engine, 1, 1, 0, 1, 0, 43, 15);
  Bind_String(engine, 1, saveName, "!!!!!!!!.ADD");
  Keys({'a', 'b', keys::Up, 'c', keys::Esc});
  Run_Form(engine, 1);
  EXPECT_EQ(saveName.Text(), "AB");  // stored by Up; the c after it by nothing
  // The screen shows the edited value, which is one character ahead of the variable. Had the move
  // counted as a new arrival, EraseOnFirstKey would have let the c replace AB.
  EXPECT_EQ(ScreenText(43, 15, 12), Pad("ABC~~~~~.ADD"));
}

TEST_F(FormEndingTest, FirstFieldOutsideTheTableStartsInFieldOne) {
  ThreeFields(EveryOption);
  Keys({'a', keys::F10});
  Run_Form(engine, 7);
  EXPECT_EQ(name.Text(), "A");
}

// The form runs until field 2 holds 12 unsaved. Esc drops that value but doesn't take back what
// Enter stored on leaving field 1.
TEST_F(FormEndingTest, EscEndsWithoutStoringTheCurrentField) {
  ThreeFields(EveryOption);
  Keys({'a', keys::Enter, '1', '2', keys::Esc});
  Run_Form(engine, 1);
  EXPECT_EQ(name.Text(), "A");  // stored when it was left
  EXPECT_EQ(number, 0);
  EXPECT_EQ(EngineBeeps(), 0);
}

TEST_F(FormEndingTest, EscNotAllowedOnlyBeeps) {
  ThreeFields(EveryOption);
  Set_Esc_Exit(engine, false);
  Keys({keys::Esc, 'a', keys::F10});
  Run_Form(engine, 1);
  EXPECT_EQ(EngineBeeps(), 1);
  EXPECT_EQ(name.Text(), "A");
}

TEST_F(FormEndingTest, SecondRunOnTheSameFieldsDoesNotRedrawThem) {
  name.Set("ONE");
  ThreeFields(EveryOption);
  Keys({keys::Esc});
  Run_Form(engine, 1);
  // Changing a bound variable between two runs doesn't reach the screen by itself, because the
  // fields were shown by the first run.
  name.Set("TWO");
  Keys({keys::Esc});
  // Starting in field 2 keeps field 1 from being the current field while its picture is checked.
  Run_Form(engine, 2);
  EXPECT_EQ(ScreenText(10, 5, 5), Pad("ONE~~"));
}

class EraseAllTest : public FormEndingTest {
 protected:
  // The variables are set first because binding loads them into the fields. The note is four
  // characters long, one short of filling its field.
  void Filled() {
    name.Set("ANN");
    number = 12;
    note.Set("note");
    ThreeFields(EveryOption);
    Set_Leave_Hook(engine, CountLeaves);
  }
};

TEST_F(EraseAllTest, AsksOnThePromptRow) {
  Filled();
  Keys({keys::AltE});
  // The script ends where the question waits for its answer, so the exception leaves the prompt
  // standing on the screen to be read.
  EXPECT_THROW(Run_Form(engine, 1), platform::ScriptExhausted);
  const std::string question = "Erase all entries!  Are you sure? (Y/N)";
  // The question has 39 characters, which gives 20 blanks on the left and 21 on the right.
  const std::size_t left = (80 - question.size()) / 2;
  EXPECT_EQ(backend().Row(24),
            std::string(left, ' ') + question + std::string(80 - left - question.size(), ' '));
  EXPECT_EQ(backend().AttrAt(40, 24), PromptAttr);
  EXPECT_EQ(EngineBeeps(), 1);
}

TEST_F(EraseAllTest, YesEmptiesEveryFieldAndVariableAndGoesToFieldOne) {
  for (platform::KeyCode yes : {platform::KeyCode{'Y'}, platform::KeyCode{'y'}}) {
    SCOPED_TRACE(static_cast<char>(yes));
    engine = FormEngine{};
    leaves = 0;
    Filled();
    // The x replaces the note in field 3 but is not stored yet, so the erasing has to clear an
    // unsaved edit as well as the stored variables.
    Keys({keys::Down, keys::Down, 'x', keys::AltE, yes});
    // Esc stores nothing, so the empty variables found below were emptied by the answer itself and
    // not by the end of the form.
    Keys({keys::Esc});
    Run_Form(engine, 1);
    EXPECT_EQ(name.Text(), "");
    EXPECT_EQ(number, 0);
    EXPECT_EQ(note.Text(), "");
    EXPECT_EQ(ScreenText(10, 5, 5), Pad("~~~~~"));
    EXPECT_EQ(ScreenText(10, 6, 3), Pad("~~~"));
    EXPECT_EQ(ScreenText(10, 7, 5), Pad("~~~~~"));
    EXPECT_EQ(Table().CurrentField, 1);
    // Field 1 has to be drawn as the current field again and field 3, where the question was
    // asked, has to lose those colours.
    EXPECT_EQ(platform::AttrAt(10, 5), CurrentAttr);
    EXPECT_EQ(platform::AttrAt(10, 7), FieldAttr);
    EXPECT_EQ(leaves, 2);  // the two Downs; erasing calls no hook
  }
}

TEST_F(EraseAllTest, AnyOtherAnswerChangesNothing) {
  Filled();
  // End comes first so that the refused x finds the 12 intact. The question takes the n for
  // itself: passed on to field 2 it would be refused under '#' and add a third beep.
  Keys({keys::Down, keys::End, 'x', keys::AltE, 'n', keys::F10});
  Run_Form(engine, 1);
  EXPECT_EQ(name.Text(), "ANN");
  EXPECT_EQ(number, 12);
  EXPECT_EQ(note.Text(), "note");
  EXPECT_EQ(Table().CurrentField, 2);
  EXPECT_EQ(EngineBeeps(), 2);  // the question's beep and 'x' under '#'
}

}  // namespace
}  // namespace forms::testing
