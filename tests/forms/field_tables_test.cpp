// Declaring forms: tables, links, bindings, option flags, and what
// Dispose_fields resets and what it keeps.
#include <gtest/gtest.h>

#include "form_fixture.h"
#include "platform/heap.h"

namespace forms::testing {
namespace {

using FieldTableTest = FormTest;

TEST_F(FieldTableTest, CreateFieldsWithoutTablesMakesOneTable) {
  Create_Fields(engine, 6);
  EXPECT_TRUE(engine.TablesCreated);
  EXPECT_EQ(engine.TableCount, 1);
  // This one is an ASSERT because Table() dereferences the same pointer, so going on with null
  // would crash the test.
  ASSERT_NE(ActiveTable(engine), nullptr);
  EXPECT_TRUE(Table().FieldsCreated);
  EXPECT_EQ(Table().FieldCount, 6);
  EXPECT_EQ(Field(6).MessageX, 81);
  EXPECT_EQ(Field(6).Kind, FieldKind::None);
}

// The four links are given in the order Up, Down, Previous, Next. In a table of six fields 9 is
// refused and Down keeps its initial 0, while the links beside it and the position are still
// taken.
TEST_F(FieldTableTest, LinksBeyondTheTableLeaveTheLinkAsItWas) {
  Create_Tables(engine, 2);
  Create_Fields(engine, 6);
  Add_Field(engine, 3, 2, 9, 2, 4, 40, 12);
  EXPECT_EQ(Field(3).Up, 2);
  EXPECT_EQ(Field(3).Down, 0);
  EXPECT_EQ(Field(3).Previous, 2);
  EXPECT_EQ(Field(3).Next, 4);
  EXPECT_EQ(Field(3).X, 40);
  EXPECT_EQ(Field(3).Y, 12);

  // The second call tells keeping from clearing: the refused 7 leaves Up at the 2 set before, not
  // at 0. A link of 0 is valid and replaces Previous, and 6, the last field, is the highest link
  // accepted.
  Add_Field(engine, 3, 7, 5, 0, 6, 1, 25);
  EXPECT_EQ(Field(3).Up, 2);
  EXPECT_EQ(Field(3).Down, 5);
  EXPECT_EQ(Field(3).Previous, 0);
  EXPECT_EQ(Field(3).Next, 6);
  EXPECT_EQ(Field(3).Y, 25);
}

// A Max below Min gives way to 32767, and so does a Max of 0 even where it lies above Min, as -20,
// 0 shows. An upper limit of zero therefore can't be declared this way, but a negative one such as
// -1 is kept.
TEST_F(FieldTableTest, IntegerRangeRule) {
  struct Case {
    std::int16_t min, max, expectMin, expectMax;
  };
  const Case cases[] = {
      {0, 0, 0, 32767}, {10, 5, 10, 32767},   {-5, -1, -5, -1},
      {1, 100, 1, 100}, {-20, 0, -20, 32767},
  };
  Create_Fields(engine, 1);
  Add_Field(engine, 1, 0, 0, 0, 0, 10, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "Min " << c.min << ", Max " << c.max);
    Bind_Integer(engine, 1, number, "###", c.min, c.max);
    EXPECT_EQ(Field(1).Min, c.expectMin);
    EXPECT_EQ(Field(1).Max, c.expectMax);
  }
}

// Six positions hold any 16-bit value, since -32768 takes six characters. The four digits of 1234
// leave the cursor on the fifth position.
TEST_F(FieldTableTest, IntegerWithoutTemplateGetsSixDigits) {
  number = 1234;
  OneIntegerField(number, "", 0, 0, EveryOption);
  EXPECT_EQ(Field(1).Template.Text(), "######");
  EXPECT_EQ(Field(1).Capacity, 6);
  EXPECT_EQ(Field(1).Value.Text(), "1234");
  EXPECT_EQ(Field(1).CursorIndex, 5);
}

TEST_F(FieldTableTest, StringFieldKeepsOptionsOfItsFirstDefinitionIntegerTakesCurrentOnes) {
  Create_Fields(engine, 2);
  Set_Field_Options(engine, EveryOption);
  Bind_String(engine, 1, name, "*****");
  Bind_Integer(engine, 2, number, "###", 0, 0);
  // Both fields are bound again with the options cleared. The string field keeps the flags of its
  // first binding, so clearing them later has no effect on it, while the integer field follows the
  // change.
  Set_Field_Options(engine, 0);
  Bind_String(engine, 1, name, "*****");
  Bind_Integer(engine, 2, number, "###", 0, 0);
  EXPECT_TRUE(Field(1).AutoAdvance);
  EXPECT_TRUE(Field(1).AcceptEmpty);
  EXPECT_FALSE(Field(2).AutoAdvance);
  EXPECT_FALSE(Field(2).BlankZero);
  EXPECT_EQ(Field(2).Value.Text(), "0");  // loaded with the options just applied
}

TEST_F(FieldTableTest, OptionBitsAboveFourAreIgnored) {
  Create_Fields(engine, 1);
  // 0xFFE0 sets bits 5 to 15, so AutoAdvance is the one flag given among the five low bits that
  // count.
  Set_Field_Options(engine, 0xFFE0 | OptionAutoAdvance);
  Bind_String(engine, 1, name, "*");
  EXPECT_FALSE(Field(1).AcceptEmpty);
  EXPECT_FALSE(Field(1).BlankZero);
  EXPECT_FALSE(Field(1).RightJustify);
  EXPECT_FALSE(Field(1).EraseOnFirstKey);
  EXPECT_TRUE(Field(1).AutoAdvance);
}

// Hooks are plain functions without access to the fixture, so they count in variables outside it.
// The counts outlive a test, which is why the test sets them to 0 itself.
int keyHookCalls = 0;
void CountingKeyHook(platform::KeyCode&, std::uint8_t&, RefreshCode&) { ++keyHookCalls; }
int leaveHookCalls = 0;
void CountingLeaveHook(std::uint8_t&, RefreshCode&) { ++leaveHookCalls; }

TEST_F(FieldTableTest, DisposeResetsTheTableButTheOptionFlagsCarryOver) {
  keyHookCalls = leaveHookCalls = 0;
  // The settings below are kept in the table, so the table has to exist before they are made.
  Create_Tables(engine, 2);
  // Settings made before Create_Fields hold for that form.
  Set_Esc_Exit(engine, false);
  Set_Beep(engine, false);
  Set_Key_Hook(engine, CountingKeyHook);
  Set_Leave_Hook(engine, CountingLeaveHook);
  Create_Fields(engine, 1);
  Set_Field_Options(engine, EveryOptionButAutoAdvance);
  Add_Field(engine, 1, 0, 0, 0, 0, 10, 5);
  Bind_String(engine, 1, name, "*****");
  // Esc is refused, Ins turns insert mode off, and Enter follows the Next link of 0 out of the
  // form. All three pass through the key hook, but only Enter leaves the field, so the leave hook
  // runs once.
  Keys({platform::keys::Esc, platform::keys::Ins, platform::keys::Enter});
  Run_Form(engine, 1);
  EXPECT_EQ(keyHookCalls, 3);
  EXPECT_EQ(leaveHookCalls, 1);
  EXPECT_EQ(EngineBeeps(), 0);  // Esc refused, silently
  EXPECT_FALSE(Table().InsertMode);

  const std::size_t freeBefore = platform::LargestFree();
  Dispose_fields(engine);
  EXPECT_GT(platform::LargestFree(), freeBefore);
  const FieldTable& t = Table();
  EXPECT_TRUE(t.EscAllowed);
  EXPECT_TRUE(t.BeepOn);
  EXPECT_TRUE(t.InsertMode);
  EXPECT_FALSE(t.FieldsCreated);
  EXPECT_FALSE(t.FieldsShown);
  // The count goes back to its default of 40, not to 0 and not to the one field just disposed of.
  EXPECT_EQ(t.FieldCount, 40);
  EXPECT_EQ(t.CurrentField, 1);
  EXPECT_EQ(t.KeyHook, &NoKeyHook);
  EXPECT_EQ(t.LeaveHook, &NoFieldHook);
  EXPECT_EQ(t.InsertHook, &ShowInsertModeCursor);
  EXPECT_EQ(t.FinishKey, platform::keys::F10);

  // The next form: Esc ends it, the old hooks are gone, the options still hold.
  Create_Fields(engine, 1);
  // Set_Field_Options is left out on purpose: the string field bound next must pick up the flags
  // set for the form before.
  Add_Field(engine, 1, 0, 0, 0, 0, 10, 5);
  Bind_String(engine, 1, name, "*****");
  EXPECT_TRUE(Field(1).EraseOnFirstKey);
  EXPECT_FALSE(Field(1).AutoAdvance);
  // This Esc ends the run only if EscAllowed was reset. Had it stayed refused, the run would ask
  // for a further key and throw ScriptExhausted.
  Keys({platform::keys::Esc});
  Run_Form(engine, 1);
  EXPECT_EQ(keyHookCalls, 3);
  EXPECT_EQ(platform::GetCursor().shape, platform::CursorShape::Line);  // insert mode again
}

TEST_F(FieldTableTest, DisposeGivesBackEveryRecord) {
  Create_Tables(engine, 2);
  // Measured after Create_Tables because the tables outlast Dispose_fields; only the 40 records
  // are to come and go between the two readings.
  const std::size_t before = platform::LargestFree();
  Create_Fields(engine, 40);
  EXPECT_LT(platform::LargestFree(), before);
  Dispose_fields(engine);
  EXPECT_EQ(platform::LargestFree(), before);
}

// With no table there is nowhere to keep the setting, and it is not remembered for the table made
// afterwards.
TEST_F(FieldTableTest, SetBeepBeforeAnyTableIsIgnored) {
  Set_Beep(engine, false);
  Create_Tables(engine, 1);
  EXPECT_TRUE(Table().BeepOn);
}

}  // namespace
}  // namespace forms::testing
