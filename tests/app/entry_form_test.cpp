// The label form: its six fields, the hot keys and the ways out of it.
#include "app/entry_form.h"

#include <gtest/gtest.h>

#include "app/address_files.h"
#include "app/label_cycle.h"
#include "app/label_state.h"
#include "app_fixture.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"

namespace app_test {
namespace {

using namespace platform::keys;

// Text attributes hold the background in the high four bits and the foreground in the low four:
// 0x1F is background 1, blue, with foreground 15, white.
constexpr std::uint8_t BlackOnRed = 0x40, WhiteOnBlue = 0x1F, BlueOnGrey = 0x71,
                       YellowOnBlue = 0x1E;
// The glyph that fills the unused cells of a field; a blank in the same place means the field has
// ended or holds a typed or loaded space.
constexpr char Pad = '\xFA';

// Keys are queued first and the run then uses them up. It stops with WaitingForKey when the queue
// is empty, Returned when the called function comes back, and Exited when the program ends. Form
// runs the form alone and has two windows open while it waits; Cycle runs the whole label cycle
// and has three.
class EntryFormTest : public AppTest {
 protected:
  void SetUp() override { Prepare(); }
  RunResult Form() { return Run(app::RunEntryForm); }
  RunResult Cycle() {
    return Run([] { app::RunLabelCycle(); });
  }
  std::string Pads(int n) { return std::string(static_cast<std::size_t>(n), Pad); }
};

TEST_F(EntryFormTest, SixPromptsAndFieldsUnderTheTitleAndHotKeyBars) {
  // No key is queued, so the run stops at the first read, with the form drawn and untouched.
  ASSERT_EQ(Cycle().stop, Stop::WaitingForKey);
  const struct {
    int row;
    const char* prompt;
    int width;
  } fields[] = {
      {8, "Enter Graphic Library Name :", 30}, {10, "Enter # Of The Graphic :", 3},
      {12, "Print How Many Labels? :", 3},     {14, "Enter Name :", 30},
      {16, "Enter Street Address :", 30},      {18, "Enter City, State & Zip :", 30},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.prompt);
    const int len = static_cast<int>(std::string_view(f.prompt).size());
    EXPECT_EQ(Text(11, f.row, len), f.prompt);
    EXPECT_EQ(Attr(11, f.row), BlackOnRed);
    // One cell more than the width, so that a field that is too wide fails: the three pads of row
    // 10 fill columns 40 to 42 and column 43 must be blank.
    EXPECT_EQ(Text(40, f.row, f.width + 1), Pads(f.width) + " ");
    // Only the current field is white on blue, which at the start is the first one, on row 8.
    // Later tests use this colour to tell where the cursor is.
    EXPECT_EQ(Attr(40, f.row), f.row == 8 ? WhiteOnBlue : BlueOnGrey);
  }
  EXPECT_TRUE(ShowsCentred(4, "*****   Tessivo V1  *****"));
  EXPECT_TRUE(ShowsCentred(22, "[F2] Library * [F4] Graphics * [F6] Load Address * [F10] Quit "));
  EXPECT_EQ(Attr(40, 22), YellowOnBlue);
  // Columns count from 1 but the row string from 0, so column 9 is index 8. The cast is needed
  // because a plain char may be signed, and 0xC9 would then compare as a negative number.
  EXPECT_EQ(static_cast<std::uint8_t>(Row(7)[8]), 0xC9);    // double frame (9, 7)
  EXPECT_EQ(static_cast<std::uint8_t>(Row(19)[71]), 0xBC);  // to (72, 19)
  EXPECT_EQ(Attr(9, 7), BlackOnRed);
  EXPECT_EQ(static_cast<std::uint8_t>(Row(21)[5]), 0xDA);  // hot-key bar (6, 21)
  EXPECT_EQ(static_cast<std::uint8_t>(Row(3)[5]), 0xDA);   // title bar (6, 3)
  EXPECT_EQ(platform::OpenWindowCount(), 3);
}

TEST_F(EntryFormTest, LeavingBackFromTheFirstOrOnFromTheLastFieldEndsTheForm) {
  // Leaving by Up stores the field as well: the name is in the state although no Enter was
  // pressed.
  Keys().PushText("art.sdr");
  Keys().PushKey(Up);
  ASSERT_EQ(Form().stop, Stop::Returned);
  EXPECT_EQ(app::Label().LibraryName.Text(), "ART.SDR");
  EXPECT_EQ(platform::OpenWindowCount(), 0);

  // Five Downs lead from field 1 to field 6; the Down after the text is the one that leaves.
  for (int i = 0; i < 5; ++i) Keys().PushKey(Down);
  Keys().PushText("Salem, OR");
  Keys().PushKey(Down);
  ASSERT_EQ(Form().stop, Stop::Returned);
  // The address lines are not stored side by side: the city is at index 10, the name at index 2.
  EXPECT_EQ(app::Label().LabelText[10].Text(), "Salem, OR");

  // Tab and Enter on the last field leave too; Shift-Tab on the first.
  Keys().PushKeys({ShiftTab});
  EXPECT_EQ(Form().stop, Stop::Returned);
}

TEST_F(EntryFormTest, EscDoesNothingAndTheFormStaysUp) {
  Keys().PushText("art");
  // Two Escs in the first field, then one in the second after Enter has moved on, so both a filled
  // and an empty field are tried.
  Keys().PushKeys({Esc, Esc, Enter, Esc});
  ASSERT_EQ(Form().stop, Stop::WaitingForKey);
  EXPECT_EQ(Text(40, 8, 4), "ART" + Pads(1));
  EXPECT_EQ(app::Label().LibraryName.Text(), "ART");
  EXPECT_EQ(Attr(40, 10), WhiteOnBlue);  // the cursor went on to field 2, no further
  EXPECT_TRUE(Keys().Tones().empty());   // the form's beep is off
}

TEST_F(EntryFormTest, LibraryNameIsShownAndStoredInCapitals) {
  Keys().PushText("c:\\pm\\animals.sdr");
  // Still waiting in the field here, so the capitals appear while typing. The second run leaves
  // the form to see what is stored.
  ASSERT_EQ(Form().stop, Stop::WaitingForKey);
  EXPECT_EQ(Text(40, 8, 18), "C:\\PM\\ANIMALS.SDR" + Pads(1));
  Restart();
  Keys().PushText("c:\\pm\\animals.sdr");
  Keys().PushKey(Up);
  ASSERT_EQ(Form().stop, Stop::Returned);
  EXPECT_EQ(app::Label().LibraryName.Text(), "C:\\PM\\ANIMALS.SDR");
}

TEST_F(EntryFormTest, FirstKeyTypedIntoAFilledFieldReplacesItsText) {
  // Only the first key clears the old text; if each key did, "T" would be left, and if none did,
  // the new letters would join the old name.
  app::Label().LibraryName.Set("NOSUCH.SDR");  // kept from the last cycle
  Keys().PushText("art");
  Keys().PushKey(Up);
  ASSERT_EQ(Form().stop, Stop::Returned);
  EXPECT_EQ(app::Label().LibraryName.Text(), "ART");
}

TEST_F(EntryFormTest, ThirdDigitMovesOnAndNumbersLandInTheirVariables) {
  Keys().PushKey(Enter);
  Keys().PushText("x");    // no character of a number: refused
  Keys().PushText("123");  // moves on to the label count by itself
  Keys().PushText("45");
  Keys().PushKey(Enter);
  Keys().PushText("Ann");
  ASSERT_EQ(Form().stop, Stop::WaitingForKey);
  EXPECT_EQ(Text(40, 10, 3), "123");
  EXPECT_EQ(Text(40, 12, 3), "45" + Pads(1));
  EXPECT_EQ(Text(40, 14, 4), "Ann" + Pads(1));

  Restart();
  Keys().PushKey(Enter);
  Keys().PushText("123");
  Keys().PushText("45");
  // Enter goes on to field 4, three Ups come back to field 1 and the fourth leaves the form, which
  // makes it return with both numbers stored.
  Keys().PushKeys({Enter, Up, Up, Up, Up});
  ASSERT_EQ(Form().stop, Stop::Returned);
  EXPECT_EQ(app::Label().PictureNumber, 123);
  EXPECT_EQ(app::Label().LabelCount, 45);
}

TEST_F(EntryFormTest, FullCityLineLeavesTheForm) {
  for (int i = 0; i < 5; ++i) Keys().PushKey(Down);
  // Thirty characters fill the field, and the last one moves on by itself like the third digit of
  // a number. From the last field that means leaving, so no further key is queued.
  Keys().PushText(std::string(30, 'z'));
  ASSERT_EQ(Form().stop, Stop::Returned);
  EXPECT_EQ(app::Label().LabelText[10].Text(), std::string(30, 'z'));
}

TEST_F(EntryFormTest, FTenEndsTheProgramAtOnceFromAnyField) {
  MakeLibrary("ART", {TestPicture(1)});
  for (int field = 1; field <= 6; ++field) {
    SCOPED_TRACE("field " + std::to_string(field));
    Restart();
    // The answers are all valid, so a form that merely closed on F10 would go on to print. The
    // empty printer output below shows that the program ended instead.
    Keys().PushText("art.sdr");
    Keys().PushKey(Enter);
    Keys().PushText("1");
    Keys().PushKey(Enter);
    Keys().PushText("1");
    // Typing ends in field 3. Field 1 takes two Ups and field 6 three Downs; for field 3 neither
    // loop runs.
    for (int up = 3; up > field; --up) Keys().PushKey(Up);
    for (int down = 3; down < field; ++down) Keys().PushKey(Down);
    Keys().PushKey(F10);
    const RunResult result = Cycle();
    EXPECT_EQ(result.stop, Stop::Exited);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(PrinterBytes(), "");
    // The start-up video mode again: a cleared screen, not the form.
    platform::Present();
    for (int y : {4, 8, 22}) EXPECT_EQ(Row(y), std::string(80, ' ')) << "row " << y;
    EXPECT_EQ(Attr(40, 8), 0x07);
  }
}

// Typed letters and lines share their codes with the mouse and the hot keys
// (196 F10, 188 F2, 190 F4, 192 F6); typed, they are text in the field.
TEST_F(EntryFormTest, TypedLettersAndLinesOfHotKeyCodesAreText) {
  for (int i = 0; i < 3; ++i) Keys().PushKey(Down);
  // A hex escape runs on through every hex digit after it. The l after \x81 ends it, but a letter
  // from a to f there would be taken into the number.
  Keys().PushText("M\x81ller \xc4\xbc\xbe\xc0");
  ASSERT_EQ(Form().stop, Stop::WaitingForKey);
  EXPECT_EQ(Text(40, 14, 12), "M\x81ller \xc4\xbc\xbe\xc0" + Pads(1));
  EXPECT_EQ(Attr(40, 14), WhiteOnBlue) << "the name field is still the current one";
  EXPECT_EQ(platform::OpenWindowCount(), 2) << "no listing left open";
}

TEST_F(EntryFormTest, FTwoPutsThePickedLibraryIntoTheField) {
  MakeLibrary("ART", {TestPicture(1)});
  Keys().PushText("old");
  // Moves on to field 2 first, so that F2 has to fill a field other than the current one.
  Keys().PushKey(Enter);
  Keys().PushKey(F2);
  Keys().PushKey(Enter);  // the only .sdr file
  ASSERT_EQ(Form().stop, Stop::WaitingForKey);
  EXPECT_EQ(app::Label().LibraryName.Text(), "C:\\ART.SDR");
  EXPECT_EQ(Text(40, 8, 11), "C:\\ART.SDR" + Pads(1));
  EXPECT_EQ(Attr(40, 10), WhiteOnBlue);  // still in field 2

  Restart();
  Keys().PushText("old");
  Keys().PushKey(Enter);
  Keys().PushKey(F2);
  Keys().PushKey(Esc);  // cancelling the picker empties the field
  ASSERT_EQ(Form().stop, Stop::WaitingForKey);
  EXPECT_TRUE(app::Label().LibraryName.Empty());
  EXPECT_EQ(Text(40, 8, 30), Pads(30));
}

TEST_F(EntryFormTest, FTwoCutsALongPathToThirtyCharacters) {
  MakeLibrary("ART", {TestPicture(1)});  // a list to type the name into
  Keys().PushKey(F2);
  // The path has 33 characters and the field holds 30, so "sdr" is cut off and the dot stays.
  Keys().PushText("c:\\libraries\\pictures\\animals.sdr");  // a typed name, need not exist
  Keys().PushKey(Enter);
  ASSERT_EQ(Form().stop, Stop::WaitingForKey);
  EXPECT_EQ(app::Label().LibraryName.Text(), "C:\\LIBRARIES\\PICTURES\\ANIMALS.");
}

TEST_F(EntryFormTest, FSixLoadsTheAddressAndRedrawsAtOnce) {
  const printing::AddressRecord record =
      printing::EncodeAddressRecord({"Ann Smith", "1 Elm St", "Salem"});
  // Built from the iterators, so the record is written at its full length even if it has zero
  // bytes in it.
  WriteFile("HOME.ADD", std::string(record.begin(), record.end()));
  Keys().PushKeys({Enter, Enter});
  Keys().PushText("2");
  Keys().PushKey(F6);
  Keys().PushKey(Enter);
  ASSERT_EQ(Form().stop, Stop::WaitingForKey);
  // The name comes back filled up with blanks to 30 characters, 9 and 21, so no pads show. The
  // 31st cell lies just past the field.
  EXPECT_EQ(Text(40, 14, 31), "Ann Smith" + std::string(21, ' ') + " ");
  EXPECT_EQ(Text(40, 16, 8), "1 Elm St");
  EXPECT_EQ(Text(40, 18, 5), "Salem");
  // The typed, unstored count was replaced by the variable; the cursor stayed.
  EXPECT_EQ(Text(40, 12, 3), Pads(3));
  EXPECT_EQ(Attr(40, 12), WhiteOnBlue);
  EXPECT_EQ(app::Label().LabelText[2].Text(), "Ann Smith" + std::string(21, ' '));
}

TEST_F(EntryFormTest, FFourShowsTheListingAndKeepsTheTypedText) {
  MakeLibrary("ART", {TestPicture(1), TestPicture(2)});
  Keys().PushText("art.sdr");
  Keys().PushKey(Enter);
  Keys().PushText("7");
  Keys().PushKey(F4);
  ASSERT_EQ(Form().stop, Stop::WaitingForKey);  // at the closing prompt
  // The name takes 16 cells, "PICTURE1" and 8 blanks, after the 3 cells of its number.
  EXPECT_EQ(Text(30, 6, 19), " 1-PICTURE1        ");
  EXPECT_EQ(Text(30, 7, 19), " 2-PICTURE2        ");

  Restart();
  Keys().PushText("art.sdr");
  Keys().PushKey(Enter);
  Keys().PushText("7");
  Keys().PushKey(F4);
  // One key answers the closing prompt; the two names are far too short for a pause before it.
  Keys().PushKey(' ');
  ASSERT_EQ(Form().stop, Stop::WaitingForKey);  // back in the form
  EXPECT_EQ(Text(40, 10, 3), "7" + Pads(2));
  EXPECT_EQ(Attr(40, 10), WhiteOnBlue);
  EXPECT_EQ(Text(11, 10, 24), "Enter # Of The Graphic :");
  // The windows of the listing are gone and the form's own two are left.
  EXPECT_EQ(platform::OpenWindowCount(), 2);
}

}  // namespace
}  // namespace app_test
