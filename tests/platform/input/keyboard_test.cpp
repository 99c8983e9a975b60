/*
 * Checks reading keys, pausing and mouse input, with a scripted backend in place of the terminal.
 * Pushed events wait in a queue until GetKey, ReadRawKey or PauseOrKey takes them; a delay counts
 * on the virtual clock, so no test really sleeps. Extended keys and mouse moves become single
 * codes, and the source kept beside a code tells equal numbers apart. Ctrl-C and a lost terminal
 * end the program through an exception that the tests catch.
 */
#include "platform/input/keyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/headless_backend.h"
#include "platform/program_end.h"
#include "platform/screen/console.h"
#include "platform/screen/screen.h"
#include "platform/speaker.h"

namespace platform {
namespace {

// The session has to be declared before the reference, since members are set up in that order and
// the reference is taken from it.
class KeyboardTest : public ::testing::Test {
 protected:
  HeadlessSession session;
  HeadlessBackend& input = session.backend();
};

// Characters keep their number. An extended key adds 128 to its scan code, so 71 gives 199 and 127
// gives 255. From 128 on that would no longer fit in a byte, so 128 to 140 move to 134 to 146
// instead, just above the mouse codes. Scan codes in the gaps have no KeyCode.
TEST(ToKeyCodeTest, ExtendedKeysByScanCode) {
  struct Case {
    DosKey key;
    std::optional<KeyCode> code;
  };
  const Case cases[] = {
      {{false, 'a'}, 'a'},         {{false, 0}, 0},
      {{false, 200}, 200},         {{true, 15}, 143},
      {{true, 14}, std::nullopt},  {{true, 16}, 144},
      {{true, 25}, 153},           {{true, 26}, std::nullopt},
      {{true, 29}, std::nullopt},  {{true, 30}, 158},
      {{true, 38}, 166},           {{true, 39}, std::nullopt},
      {{true, 43}, std::nullopt},  {{true, 44}, 172},
      {{true, 50}, 178},           {{true, 51}, std::nullopt},
      {{true, 58}, std::nullopt},  {{true, 59}, 187},
      {{true, 68}, 196},           {{true, 69}, std::nullopt},
      {{true, 70}, std::nullopt},  {{true, 71}, 199},
      {{true, 73}, 201},           {{true, 74}, std::nullopt},
      {{true, 75}, 203},           {{true, 76}, std::nullopt},
      {{true, 77}, 205},           {{true, 78}, std::nullopt},
      {{true, 79}, 207},           {{true, 119}, 247},
      {{true, 127}, 255},          {{true, 128}, 134},
      {{true, 132}, 138},          {{true, 140}, 146},
      {{true, 141}, std::nullopt}, {{true, 0}, std::nullopt},
      {{true, 255}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("extended " + std::to_string(c.key.extended) + " code " +
                 std::to_string(c.key.code));
    EXPECT_EQ(ToKeyCode(c.key), c.code);
  }
}

// The key without a code must not end the read: GetKey goes on to the Enter behind it.
TEST_F(KeyboardTest, GetKeyReturnsScriptedCodesAndSkipsUnknownExtendedKeys) {
  input.PushKeys({'a', keys::F10, keys::CtrlPgUp});
  InputEvent altEnter;
  altEnter.kind = InputEvent::Kind::Key;
  altEnter.key = DosKey{true, 28};  // no KeyCode: skipped
  input.PushEvent(altEnter);
  input.PushKey(keys::Enter);
  EXPECT_EQ(GetKey(), 'a');
  EXPECT_EQ(GetKey(), keys::F10);
  EXPECT_EQ(GetKey(), keys::CtrlPgUp);
  EXPECT_EQ(GetKey(), keys::Enter);
}

TEST_F(KeyboardTest, TerminalBytesGoThroughTheDecoder) {
  input.PushBytes("\x1b[A");
  // Nothing follows this byte, so GetKey has to let the virtual clock run to the end of the wait
  // instead of reporting an empty script.
  input.PushBytes("\x1b");  // a lone Esc, complete once its wait is over
  EXPECT_EQ(GetKey(), keys::Up);
  EXPECT_EQ(GetKey(), keys::Esc);
}

// A real program would wait forever here. The exception carries the screen text, which shows which
// prompt got no answer.
TEST_F(KeyboardTest, ScriptRunningDryFailsWithTheScreen) {
  PutText(1, 1, 7, 0, "Where am I");
  try {
    GetKey();
    FAIL() << "GetKey returned without input";
  } catch (const ScriptExhausted& e) {
    EXPECT_NE(std::string(e.what()).find("Where am I"), std::string::npos) << e.what();
  }
}

// The loop has no other way out, so without the exception a script that is too short would hang
// the test run.
TEST_F(KeyboardTest, PollingForeverOnAnEmptyScriptFails) {
  EXPECT_THROW(
      {
        while (!KeyWaiting()) {
        }
      },
      ScriptExhausted);
}

// This is the DOS way of reading: an extended key takes two calls, 0 and then its scan code, 68
// for F10.
TEST_F(KeyboardTest, ReadRawKeyGivesZeroThenTheScanCode) {
  input.PushKeys({keys::F10, 'x'});
  EXPECT_EQ(ReadRawKey(), 0);
  EXPECT_EQ(ReadRawKey(), 68);
  EXPECT_EQ(ReadRawKey(), 'x');
}

// The second half of an extended key belongs to ReadRawKey alone. Any other read in between throws
// it away, or it would turn up later as a letter nobody typed.
TEST_F(KeyboardTest, PendingScanCodeIsDroppedByEveryOtherRead) {
  // F10 at a raw read, then the next form reads keys: no stray "D" (68).
  input.PushKeys({keys::F10, 'k'});
  EXPECT_EQ(ReadRawKey(), 0);
  EXPECT_EQ(GetKey(), 'k');

  input.PushKeys({keys::F10});
  EXPECT_EQ(ReadRawKey(), 0);
  // The script is empty and the held scan code does not count as a waiting key.
  EXPECT_FALSE(KeyWaiting());

  input.PushKeys({keys::F10, 'p'});
  EXPECT_EQ(ReadRawKey(), 0);
  PauseOrKey(1000);
  EXPECT_EQ(input.PendingInput(), 0u) << "the pause consumed the next key, not the scan code";
  EXPECT_FALSE(KeyWaiting());
}

// Asked twice, because the first look must not use up the key.
TEST_F(KeyboardTest, KeyWaitingLeavesTheKeyUnread) {
  EXPECT_FALSE(KeyWaiting());
  input.PushKey('q');
  EXPECT_TRUE(KeyWaiting());
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(GetKey(), 'q');
}

// The results fit steps of 100 ms, one fewer than the whole hundreds in the argument: 5000 gives
// 49 steps, 250 gives one, and anything under 200 none.
TEST_F(KeyboardTest, PauseRunsItsStepsOnTheVirtualClock) {
  const std::pair<int, std::int64_t> cases[] = {
      {5000, 4900}, {250, 100}, {199, 0}, {100, 0}, {0, 0}};
  for (const auto& [ms, waited] : cases) {
    SCOPED_TRACE("PauseOrKey(" + std::to_string(ms) + ")");
    const std::int64_t start = NowMs();
    PauseOrKey(ms);
    EXPECT_EQ(NowMs() - start, waited);
  }
}

// The key comes after 1200 ms, well within the 4900 that the pause could last, and the one behind
// it stays queued.
TEST_F(KeyboardTest, KeyEndsThePauseAndIsConsumed) {
  input.PushKey('z', 1200);
  input.PushKey('n');
  const std::int64_t start = NowMs();
  PauseOrKey(5000);
  EXPECT_EQ(NowMs() - start, 1200);
  EXPECT_EQ(GetKey(), 'n');
}

TEST_F(KeyboardTest, ExtendedKeyEndsThePauseWhole) {
  input.PushKey(keys::F1, 300);
  input.PushKey('n');
  PauseOrKey(5000);
  EXPECT_EQ(ReadRawKey(), 'n') << "no scan code of F1 was left behind";
}

// The echo is written at the cursor before the exception leaves GetKey. The session is still alive
// in the handler, so the screen can be read afterwards.
TEST_F(KeyboardTest, CtrlCAtAKeyReadPrintsCaretCAndEndsWith255) {
  MoveCursor(1, 5);
  input.PushKey(3);
  try {
    GetKey();
    FAIL() << "GetKey returned";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 255);
  }
  EXPECT_EQ(CharAt(1, 5), '^');
  EXPECT_EQ(CharAt(2, 5), 'C');
  EXPECT_EQ(GetCursor().y, 6) << "a line end follows";
}

TEST_F(KeyboardTest, CtrlCAtARawReadOrAPauseEndsWith255) {
  input.PushKey(3);
  EXPECT_THROW(ReadRawKey(), ProgramExit);
  input.PushKey(3, 500);
  EXPECT_THROW(PauseOrKey(5000), ProgramExit);
}

// Code 1 sets a vanished terminal apart from Ctrl-C, which gives 255.
TEST_F(KeyboardTest, LostTerminalEndsTheProgramWithOne) {
  InputEvent gone;
  gone.kind = InputEvent::Kind::EndOfInput;
  input.PushEvent(gone);
  try {
    GetKey();
    FAIL() << "GetKey returned";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 1);
  }
}

TEST_F(KeyboardTest, ResizeRepaintsEverything) {
  // Brings the output up to date first, so that what is counted later comes from the resize and
  // not from changes still waiting.
  Present();
  const std::size_t before = input.BytesWritten();
  InputEvent resize;
  resize.kind = InputEvent::Kind::Resize;
  input.PushEvent(resize);
  input.PushKey('k');
  EXPECT_EQ(GetKey(), 'k');
  // One full frame, 25 rows of 80 cells, even though no cell has changed.
  EXPECT_EQ(input.BytesWritten() - before, 25u * 80u);
}

TEST_F(KeyboardTest, UpperCharAndLockKeys) {
  EXPECT_EQ(UpperChar('a'), 'A');
  EXPECT_EQ(UpperChar('z'), 'Z');
  EXPECT_EQ(UpperChar('A'), 'A');
  EXPECT_EQ(UpperChar('1'), '1');
  EXPECT_EQ(UpperChar(static_cast<char>(0x82)), static_cast<char>(0x82)) << "only a to z";
  SetCapsLock(true);
  // The two locks are set to opposite values, so a shared flag would show.
  SetNumLock(false);
  EXPECT_TRUE(CapsLock());
  EXPECT_FALSE(NumLock());
}

class MouseTest : public ::testing::Test {
 protected:
  // The mouse setting must be in place when the session is built, hence a function that can be
  // called from the member's initializer.
  static Settings WithMouse() {
    Settings s;
    s.mouse = true;
    return s;
  }
  HeadlessSession session{WithMouse()};
  HeadlessBackend& input = session.backend();
};

// The pointer starts at column 40, row 13. Row 12 is one row up and too little, row 11 makes two.
// The next move is measured from the last report: row 14 is three below 11, though just one below
// the centre.
TEST_F(MouseTest, TwoRowsUpOrDownCount) {
  input.PushMouse(40, 12, false, false);  // one row: not yet
  input.PushMouse(40, 11, false, false);
  EXPECT_EQ(GetKey(), keys::MouseUp);
  input.PushMouse(41, 14, false, false);
  EXPECT_EQ(GetKey(), keys::MouseDown);
}

// What counts is the net distance, not the path: 41 is one right, 39 one left, and 38 two left,
// which is more than the threshold of 1. With a threshold of 3, going from 38 to 41 is not enough,
// but 41 to 45 is four columns.
TEST_F(MouseTest, SidewaysMovesMustExceedTheThreshold) {
  input.PushMouse(41, 13, false, false);  // one column: not more than 1
  input.PushMouse(39, 13, false, false);  // back over the start: 1 left
  input.PushMouse(38, 13, false, false);
  EXPECT_EQ(GetKey(), keys::MouseLeft);

  SetMouseThreshold(3);
  input.PushMouse(40, 13, false, false);
  input.PushMouse(41, 13, false, false);  // 3 columns right: not more than 3
  input.PushKey('k');
  EXPECT_EQ(GetKey(), 'k');
  input.PushMouse(45, 13, false, false);
  EXPECT_EQ(GetKey(), keys::MouseRight);
}

// One row up in each call adds up to two, but the key between them ends the first call and its
// count.
TEST_F(MouseTest, MotionCountsOnlyWithinOneCall) {
  input.PushMouse(40, 12, false, false);
  input.PushKey('k');
  EXPECT_EQ(GetKey(), 'k');
  input.PushMouse(40, 11, false, false);
  input.PushKey('j');
  EXPECT_EQ(GetKey(), 'j') << "the pointer was put back at the centre between the calls";
}

TEST_F(MouseTest, ButtonCodeWaitsAndDropsThatButtonsPresses) {
  // A click, and a second click of the same button queued during the wait.
  input.PushMouse(40, 13, true, false);
  input.PushMouse(40, 13, false, false);
  input.PushMouse(40, 13, true, false);
  input.PushMouse(40, 13, false, false);
  input.PushMouse(40, 13, false, true);  // the other button stays
  const std::int64_t start = NowMs();
  EXPECT_EQ(GetKey(), keys::MouseLeftButton);
  // The wait gives the user time to let go of the button; presses of it that pile up meanwhile are
  // dropped.
  EXPECT_GE(NowMs() - start, 200);
  EXPECT_EQ(GetKey(), keys::MouseRightButton);
  input.PushKey('k');
  EXPECT_EQ(GetKey(), 'k');
}

// The press comes at 300 ms, yet the pause runs its full 900 and must leave the press in the
// queue.
TEST_F(MouseTest, MouseDoesNotEndAPause) {
  input.PushMouse(40, 13, true, false, 300);
  const std::int64_t start = NowMs();
  PauseOrKey(1000);
  EXPECT_EQ(NowMs() - start, 900);
  EXPECT_EQ(GetKey(), keys::MouseLeftButton) << "the press waits for the next GetKey";
}

// Codes 128..133 are the mouse's and also Ç ü é â ä à; 148 and 196 are both a
// letter or line and an extended key (Alt-T, F10). Only where a code came
// from tells them apart.
TEST_F(MouseTest, EveryCodeSaysWhereItCameFrom) {
  // PushText takes code page bytes as they are, while PushBytes goes through the terminal decoder,
  // so both ways of typing are covered.
  input.PushText("\x81");                 // u umlaut typed as a character
  input.PushMouse(40, 16, false, false);  // moved down
  input.PushBytes("\xc3\xa9");            // e acute typed in UTF-8
  input.PushKeys({keys::AltT, 'k'});
  input.PushText("\xc4");                // a line typed, F10's code
  // Same place as the last report, so no motion is mixed in with the click.
  input.PushMouse(40, 16, true, false);  // a click where it was
  input.PushMouse(40, 16, false, false);
  struct Expected {
    KeyCode code;
    KeySource source;
  };
  const Expected expected[] = {
      {129, KeySource::Character},
      {keys::MouseDown, KeySource::Mouse},
      {130, KeySource::Character},
      {keys::AltT, KeySource::ExtendedKey},
      {'k', KeySource::Character},
      {196, KeySource::Character},
      {keys::MouseLeftButton, KeySource::Mouse},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE("code " + std::to_string(e.code));
    const KeyPress press = ReadKeyPress();
    EXPECT_EQ(press.code, e.code);
    EXPECT_EQ(press.source, e.source);
    EXPECT_EQ(LastKeySource(), e.source);
  }
  input.PushKey(keys::F10);
  EXPECT_EQ(GetKey(), keys::F10);
  EXPECT_EQ(LastKeySource(), KeySource::ExtendedKey) << "GetKey keeps the source too";
}

TEST(MouseOff, WithoutTheSettingMouseReportsAreIgnored) {
  HeadlessSession session;
  // Twelve rows up with both buttons down would give a code if mouse input were on.
  session.backend().PushMouse(40, 1, true, true);
  session.backend().PushKey('k');
  EXPECT_EQ(GetKey(), 'k');
}

// Mouse codes share their numbers with characters, so a script has to use PushMouse, which keeps
// the source clear.
TEST(PushKeyTest, MouseCodesCannotBePushedAsKeys) {
  HeadlessSession session;
  EXPECT_THROW(session.backend().PushKey(keys::MouseLeftButton), std::invalid_argument);
}

}  // namespace
}  // namespace platform
