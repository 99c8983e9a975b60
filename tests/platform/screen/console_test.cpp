/*
 * Checks writing at the cursor on the 80 by 25 screen, reading the result back with CharAt, AttrAt
 * and GetCursor. The colour setters change one shared attribute, which later writes, scrolled-in
 * rows and ClearScreen use, so they have to be called first. ConsoleWrite also looks at the
 * waiting keys: a Ctrl-C at the head of the queue ends the program by throwing ProgramExit.
 */
#include "platform/screen/console.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/headless_backend.h"
#include "platform/input/keyboard.h"
#include "platform/program_end.h"
#include "platform/screen/cursor.h"
#include "platform/screen/screen.h"

namespace platform {
namespace {

// Columns count from 1 but the string from 0, so column 22 is found at index 21.
std::string RowText(int y) {
  std::string out;
  for (int x = 1; x <= ScreenCols; ++x) out += static_cast<char>(CharAt(x, y));
  return out;
}

class ConsoleTest : public ::testing::Test {
 protected:
  HeadlessSession session;
};

TEST_F(ConsoleTest, WritesAtTheCursorInTheCurrentColours) {
  SetTextBackground(1);
  SetTextColour(14);
  MoveCursor(22, 15);
  ConsoleWrite("Enter Name");
  EXPECT_EQ(RowText(15).substr(21, 10), "Enter Name");
  // The background is the high half and the text colour the low one: 1 and 14 give 0x1E.
  EXPECT_EQ(AttrAt(22, 15), 0x1E);
  EXPECT_EQ(GetCursor().x, 32);
  EXPECT_EQ(GetCursor().y, 15);
}

TEST_F(ConsoleTest, CarriageReturnAndLineFeed) {
  MoveCursor(5, 3);
  // ab fills columns 5 and 6, the carriage return goes to column 1 for c, and the line feed moves
  // down but keeps column 2, where d lands.
  ConsoleWrite("ab\rc\nd");
  EXPECT_EQ(RowText(3).substr(0, 6), "c   ab");
  EXPECT_EQ(RowText(4).substr(0, 3), " d ");
  EXPECT_EQ(GetCursor().x, 3);
  EXPECT_EQ(GetCursor().y, 4);
}

TEST_F(ConsoleTest, WrapsAfterColumnEighty) {
  MoveCursor(79, 2);
  ConsoleWrite("xyz");
  EXPECT_EQ(CharAt(79, 2), 'x');
  EXPECT_EQ(CharAt(80, 2), 'y');
  EXPECT_EQ(CharAt(1, 3), 'z');
  EXPECT_EQ(GetCursor().x, 2);
}

TEST_F(ConsoleTest, LineFeedOnTheLastRowScrollsTheScreen) {
  SetTextBackground(4);
  PutText(1, 1, 7, 0, "first");
  PutText(1, 2, 7, 0, "second");
  PutText(1, 25, 7, 0, "last");
  MoveCursor(1, 25);
  ConsoleWrite("\r\nnew");
  EXPECT_EQ(RowText(1).substr(0, 6), "second");
  EXPECT_EQ(RowText(24).substr(0, 4), "last");
  EXPECT_EQ(RowText(25).substr(0, 4), "new ");
  // Column 10 lies beyond "new", so this cell was filled by the scroll and not by the text.
  EXPECT_EQ(AttrAt(10, 25), ColourAttr(7, 4)) << "the new row takes the current colours";
  EXPECT_EQ(GetCursor().y, 25);

  // Filling the last cell of the screen scrolls too.
  MoveCursor(80, 25);
  ConsoleWrite("!");
  EXPECT_EQ(CharAt(80, 24), '!');
  EXPECT_EQ(GetCursor().x, 1);
  EXPECT_EQ(GetCursor().y, 25);
}

TEST_F(ConsoleTest, BellBeepsAndOtherControlBytesAreGlyphs) {
  MoveCursor(1, 1);
  // Five bytes give four glyphs, since the bell takes no cell, and the cursor ends in column 5.
  ConsoleWrite(std::string("a\a\x1b\x01\x7f", 5));
  ASSERT_EQ(session.backend().Tones().size(), 1u);
  EXPECT_GT(session.backend().Tones()[0].ms, 0);
  EXPECT_EQ(CharAt(1, 1), 'a');
  EXPECT_EQ(CharAt(2, 1), 27);
  EXPECT_EQ(CharAt(3, 1), 1);
  EXPECT_EQ(CharAt(4, 1), 127);
  EXPECT_EQ(GetCursor().x, 5);
}

TEST_F(ConsoleTest, TextColoursKeepTheOtherHalfAndBlinkAbove15) {
  SetTextBackground(2);
  SetTextColour(15);
  EXPECT_EQ(State().textAttr, 0x2F);
  SetTextColour(4 + colour::Blink);
  // Blink is the top bit: 0x80 + 0x20 for background 2 + 4 gives 0xA4.
  EXPECT_EQ(State().textAttr, 0xA4);
  SetTextBackground(9);  // backgrounds are 0..7
  // 9 is cut to 1, and both the blink bit and text colour 4 survive.
  EXPECT_EQ(State().textAttr, 0x94);
}

TEST_F(ConsoleTest, ClearScreenUsesTheCurrentAttributeAndHomesTheCursor) {
  SetTextBackground(1);
  SetTextColour(7);
  MoveCursor(40, 12);
  ClearScreen();
  EXPECT_EQ(AttrAt(80, 25), 0x17);
  EXPECT_EQ(CharAt(80, 25), ' ');
  EXPECT_EQ(GetCursor().x, 1);
  EXPECT_EQ(GetCursor().y, 1);
}

TEST_F(ConsoleTest, RestoreVideoModeClearsAndBringsBackTheStartupCursor) {
  SetTextBackground(4);
  PutText(1, 1, 7, 0, "x");
  CursorOff();
  RestoreVideoMode();
  EXPECT_EQ(CharAt(1, 1), ' ');
  // The attribute is the plain 0x07 although the current background is 4, unlike after
  // ClearScreen.
  EXPECT_EQ(AttrAt(1, 1), 0x07);
  EXPECT_EQ(GetCursor().shape, CursorShape::Line);
}

TEST_F(ConsoleTest, CtrlCWaitingAtAConsoleWriteEndsWith255) {
  session.backend().PushKey(3);
  MoveCursor(1, 10);
  try {
    ConsoleWrite("never");
    FAIL() << "the program went on";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 255);
  }
  // The break is echoed at the cursor and none of the text is written.
  EXPECT_EQ(RowText(10).substr(0, 5), "^C   ");
}

TEST_F(ConsoleTest, CtrlCBehindOtherKeysWaitsForItsTurn) {
  // The first write sees a at the head and goes on; once GetKey has taken it, the 3 is next and
  // stops the second.
  session.backend().PushKeys({'a', 3});
  ConsoleWrite("goes on");
  EXPECT_EQ(GetKey(), 'a');
  EXPECT_THROW(ConsoleWrite("stops"), ProgramExit);
}

}  // namespace
}  // namespace platform
