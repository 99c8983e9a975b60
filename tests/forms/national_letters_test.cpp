// Typed national characters share their codes with the mouse (128..133) and
// with extended keys; typed, they are characters and nothing else.
#include <gtest/gtest.h>

#include <string>

#include "form_fixture.h"

namespace forms::testing {
namespace {

namespace keys = platform::keys;

platform::Settings MouseSetting(bool on) {
  platform::Settings settings;
  settings.mouse = on;
  return settings;
}

class NationalLettersTest : public FormTest, public ::testing::WithParamInterface<bool> {
 protected:
  NationalLettersTest() : FormTest(MouseSetting(GetParam())) {}

  // A name of 30 '*' on row 5 and a code of 10 '!' on row 6; Down, Next and
  // the mouse lead from one to the other, F10 ends the form.
  void NameAndCode() {
    Create_Tables(engine, 2);
    Create_Fields(engine, 2);
    Set_Field_Options(engine, OptionAcceptEmpty);
    Add_Field(engine, 1, 0, 2, 0, 2, 10, 5);
    Add_Field(engine, 2, 1, 0, 1, 0, 10, 6);
    Bind_String(engine, 1, name, std::string(30, '*'));
    Bind_String(engine, 2, note, std::string(10, '!'));
  }
};

INSTANTIATE_TEST_SUITE_P(MouseOnAndOff, NationalLettersTest, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "WithMouse" : "WithoutMouse"; });

TEST_P(NationalLettersTest, TypedLettersStayInTheirField) {
  struct Case {
    const char* what;
    std::string typed;   // code page 437 bytes, in field 1 or, after a Tab, field 2
    std::string inName;  // what the fields hold when F10 ends the form
    std::string inCode;
  };
  const Case cases[] = {
      {"a u umlaut is no move down", "M\x81ller", "M\x81ller", ""},
      {"e acute, a circumflex, a grave are no moves or buttons", "\x82\x83\x84\x85",
       "\x82\x83\x84\x85", ""},
      {"a cedilla is no move up",
       "\x80"
       "a",
       "\x80"
       "a",
       ""},
      {"a line of F10's code does not finish", "x\xc4y", "x\xc4y", ""},
      {"AE of Alt-E's code asks nothing", "\x92", "\x92", ""},
      {"a acute of Alt-D's code does not clear", "ab\xa0", "ab\xa0", ""},
      {"a corner of Up's code does not move", "\xc8", "\xc8", ""},
      {"upper-cased under '!'", "\tm\x81ller \x87", "", "M\x9aLLER \x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine = FormEngine{};
    name.Clear();
    note.Clear();
    NameAndCode();
    const bool toCode = c.typed.starts_with('\t');
    Type(c.typed);
    Keys({keys::F10});
    Run_Form(engine, 1);
    EXPECT_EQ(name.Text(), c.inName);
    EXPECT_EQ(note.Text(), c.inCode);
    EXPECT_EQ(Table().CurrentField, toCode ? 2 : 1);
    EXPECT_EQ(EngineBeeps(), 0);
    EXPECT_EQ(backend().PendingInput(), 0u);
  }
}

TEST_P(NationalLettersTest, OnTheScreenAsTyped) {
  NameAndCode();
  Type("M\x81ller");
  Keys({keys::F10});
  Run_Form(engine, 1);
  EXPECT_EQ(ScreenText(10, 5, 8), Pad("M\x81ller~~"));
  EXPECT_EQ(platform::GetCursor().x, 16);
  EXPECT_EQ(platform::GetCursor().y, 5);
}

class MouseMovesTest : public FormTest {
 protected:
  MouseMovesTest() : FormTest(MouseSetting(true)) {}
};

TEST_F(MouseMovesTest, TheMouseStillMovesBetweenFields) {
  ThreeFields(OptionAcceptEmpty);
  backend().PushText("ab");
  backend().PushMouse(40, 16, false, false);  // three rows down: field 2
  backend().PushText(
      "\x81"
      "7");                                  // the u umlaut is refused there
  backend().PushMouse(40, 16, true, false);  // the left button: Next, field 3
  backend().PushMouse(40, 16, false, false);
  Keys({keys::F10});
  Run_Form(engine, 1);
  EXPECT_EQ(name.Text(), "AB");
  EXPECT_EQ(number, 7);
  EXPECT_EQ(Table().CurrentField, 3);
  EXPECT_EQ(EngineBeeps(), 1);
  EXPECT_EQ(backend().PendingInput(), 0u);
}

}  // namespace
}  // namespace forms::testing
