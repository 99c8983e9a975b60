// How a field shows its Value through its template, and where its cursor
// goes.
#include <gtest/gtest.h>

#include <string>

#include "form_fixture.h"

namespace forms::testing {
namespace {

using FieldDrawingTest = FormTest;

// Binding loads the variable into the field and Show_All_Fields draws it without a run, so no
// field is current and the picture stands in FieldAttr. Literals keep their place while characters
// fill the input positions: 5551234 puts 555 between the brackets, 123 before the dash and 4 after
// it, which leaves three pads.
TEST_F(FieldDrawingTest, StringPicturesThroughTemplates) {
  struct Case {
    const char* fieldTemplate;
    std::string variable;
    std::string picture;  // '~' is the pad character
  };
  const Case cases[] = {
      {"!!!!!!!!.ADD", "", "~~~~~~~~.ADD"},
      {"!!!!!!!!.ADD", "AB", "AB~~~~~~.ADD"},
      {"(***) ***-****", "5551234", "(555) 123-4~~~"},
      {"*****", "ABCDEFGH", "ABCDE"},  // longer than Capacity: the first five show
      {"@@@", "   ", "   "},           // blanks are characters, not padding
      {"=#=", "", "=~="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fieldTemplate << " with \"" << c.variable << "\"");
    // Row 5 is blanked first because the pictures differ in length. The tail of a twelve-column
    // picture would otherwise stand behind a five-column one and fail the check for a blank after
    // the field.
    platform::ClearArea(1, 5, 80, 5, 7, 0);
    name.Set(c.variable);
    OneStringField(name, c.fieldTemplate, OptionAcceptEmpty | OptionBlankZero);
    Show_All_Fields(engine);
    const std::string expected = Pad(c.picture);
    EXPECT_EQ(ScreenText(10, 5, static_cast<int>(expected.size())), expected);
    EXPECT_EQ(platform::AttrAt(10, 5), FieldAttr);
    EXPECT_EQ(platform::CharAt(10 + static_cast<int>(expected.size()), 5), ' ');
    Dispose_fields(engine);
  }
}

// A sign takes up an input position, so -12 fills "###". BlankZero changes the picture of 0 and of
// nothing else here.
TEST_F(FieldDrawingTest, IntegerPicturesFollowBlankZero) {
  struct Case {
    std::int16_t value;
    std::uint16_t options;
    const char* picture;
  };
  const Case cases[] = {
      {0, OptionBlankZero, "~~~"}, {0, 0, "0~~"},   {-12, OptionBlankZero, "-12"},
      {7, OptionBlankZero, "7~~"}, {-12, 0, "-12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.value << " with options " << c.options);
    number = c.value;
    OneIntegerField(number, "###", -100, 100, c.options);
    Show_All_Fields(engine);
    EXPECT_EQ(ScreenText(10, 5, 3), Pad(c.picture));
    Dispose_fields(engine);
  }
}

TEST_F(FieldDrawingTest, CurrentFieldIsDrawnInCurrentColoursOthersInFieldColours) {
  ThreeFields(EveryOption);
  Keys({platform::keys::Enter, platform::keys::Esc});
  Run_Form(engine, 1);
  // Esc ends the form in field 2, which stays drawn as the current field.
  for (int x = 10; x <= 14; ++x) EXPECT_EQ(platform::AttrAt(x, 5), FieldAttr) << x;
  for (int x = 10; x <= 12; ++x) EXPECT_EQ(platform::AttrAt(x, 6), CurrentAttr) << x;
  for (int x = 10; x <= 14; ++x) EXPECT_EQ(platform::AttrAt(x, 7), FieldAttr) << x;
  // number is 0 and BlankZero shows it as empty, so the cursor waits on the first position of
  // field 2.
  EXPECT_EQ(platform::GetCursor().x, 10);
  EXPECT_EQ(platform::GetCursor().y, 6);
}

// CursorIndex counts input positions from 1 and stops at the last one, while CursorColumn also
// counts literals. In "(***) ***" at column 43, the characters 1234 take columns 44, 45, 46 and
// 49, so the cursor goes to index 5 in column 50.
TEST_F(FieldDrawingTest, CursorToEnd) {
  struct Case {
    std::string fieldTemplate;
    std::string value;
    int index, column;
  };
  const Case cases[] = {
      {"!!!!!!!!.ADD", "", 1, 43},
      {"!!!!!!!!.ADD", "AB", 3, 45},
      {"!!!!!!!!.ADD", "ABCDEFGH", 8, 50},
      {"(***) ***", "1234", 5, 50},
      {"***", "ABCDEF", 3, 45},  // longer than the field: its last position
      {"-ADD-", "", 1, 47},      // no input position: the last template position
      {std::string(30, '*'), std::string(30, ' '), 30, 72},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fieldTemplate << " with \"" << c.value << "\"");
    Create_Fields(engine, 1);
    Add_Field(engine, 1, 0, 0, 0, 0, 43, 15);
    name.Set(c.value);
    Bind_String(engine, 1, name, c.fieldTemplate);
    // Binding alone has placed the cursor; the form is neither shown nor run.
    EXPECT_EQ(Field(1).CursorIndex, c.index);
    EXPECT_EQ(Field(1).CursorColumn, c.column);
    Dispose_fields(engine);
  }
}

}  // namespace
}  // namespace forms::testing
