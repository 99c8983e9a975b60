// The print job: picture file, save offer, printer check and the byte stream.
#include <gtest/gtest.h>

#include "app/label_printing.h"
#include "app/label_state.h"
#include "app_fixture.h"
#include "expected_stream.h"
#include "platform/input/keyboard.h"
#include "platform/printer/printer.h"
#include "platform/printer/printer_report.h"
#include "platform/screen/windows.h"
#include "platform/state.h"

namespace app_test {
namespace {

using namespace platform::keys;

// The literals are split because a hex escape takes in every hex digit that follows it. Written as
// one piece, "\x1BA" and "\x1B2" would each be read as one oversized escape instead of ESC and a
// character.
const std::string SpacingLabel =
                      "\x1B"
                      "A"
                      "\x04",
                  SpacingNormal =
                      "\x1B"
                      "2";

// Every test starts with a library ART of three known pictures, so the expected bytes can be
// worked out from pictures_. Picture numbers count from 1, the vector from 0: picture 2 is
// pictures_[1].
class PrintJobTest : public AppTest {
 protected:
  void SetUp() override {
    Prepare();
    pictures_ = {TestPicture(1), TestPicture(2), TestPicture(3)};
    MakeLibrary("ART", pictures_);
  }
  // Only fills in the label state; nothing is printed yet. Call it again before each Print(),
  // because a job leaves its text lines indented, and a second job would start from those instead
  // of the plain entries.
  void Job(int number, int count, const std::string& name, const std::string& street,
           const std::string& city, const std::string& library = "ART.SDR") {
    app::LabelState& s = app::Label();
    s.LibraryName.Set(library);
    s.PictureNumber = static_cast<std::int16_t>(number);
    s.LabelCount = static_cast<std::int16_t>(count);
    s.LabelText[2].Set(name);
    s.LabelText[6].Set(street);
    s.LabelText[10].Set(city);
  }
  // printed_ is assigned only when RunPrintJob returns. If the run stops at a prompt or exits, it
  // still holds its earlier value, so check the stop reason before relying on it.
  RunResult Print() {
    return Run([this] { printed_ = app::RunPrintJob(); });
  }
  bool NoFileOpen() { return platform::State().dos.openFiles.empty(); }

  std::vector<DotRows> pictures_;
  bool printed_ = false;
};

TEST_F(PrintJobTest, StreamOfLabelsMatchesOneWorkedOutFromTheDots) {
  const std::string longLine = "123456789012345678901234567890";
  const struct {
    int number, count;
    std::string name, street, city;
  } cases[] = {
      {2, 1, "Ann Smith", "1 Elm St", "Salem, OR 97301"},
      {1, 3, "Ann Smith", "1 Elm St", "Salem, OR 97301"},
      {3, 1, "", "", ""},               // empty lines still get their blanks and CR
      {3, 2, longLine, "x", longLine},  // only the first 22 characters fit
  };
  // PrinterBytes() keeps growing from one job to the next, so each case compares only what lies
  // beyond the length seen after the case before.
  std::size_t before = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE("picture " + std::to_string(c.number) + " x" + std::to_string(c.count) + " " +
                 c.name);
    Job(c.number, c.count, c.name, c.street, c.city);
    Keys().PushKey('n');
    ASSERT_EQ(Print().stop, Stop::Returned);
    EXPECT_TRUE(printed_);
    std::string labels;
    for (int i = 0; i < c.count; ++i) {
      labels += ExpectedLabel(pictures_[static_cast<std::size_t>(c.number - 1)],
                              AddressBeside(c.name, c.street, c.city));
    }
    const std::string stream = PrinterBytes();
    EXPECT_TRUE(SameStream(stream.substr(before), ExpectedJob(labels)));
    before = stream.size();
    EXPECT_EQ(platform::OpenWindowCount(), 0);
    EXPECT_TRUE(NoFileOpen());
    EXPECT_EQ(app::Label().PictureFileName.Text(), "ART.shp");
    // The job writes the indented line back into the state: 8 blanks plus the name, cut to 30
    // characters. Of the 30-character longLine, 22 remain.
    EXPECT_EQ(app::Label().LabelText[2].Text(), ("        " + c.name).substr(0, 30));
  }
}

TEST_F(PrintJobTest, SaveOfferAsksWithoutABeepAndPrintingNoticeStaysUpWhileSending) {
  Job(1, 1, "Ann", "", "");
  // With no key pushed, the run stops at the save offer while its window is still up, so the
  // screen can be examined.
  ASSERT_EQ(Print().stop, Stop::WaitingForKey);
  EXPECT_TRUE(ShowsCentred(15, "Save Address Before Printing? "));
  EXPECT_EQ(Attr(40, 15), 0x07);
  // The cast matters where plain char is signed: 0xDA would then be compared as -38 and never
  // equal 218.
  EXPECT_EQ(static_cast<std::uint8_t>(Row(13)[19]), 0xDA);
  EXPECT_EQ(Attr(20, 13), 0x0E);
  EXPECT_TRUE(Keys().Tones().empty());

  Restart();
  Job(1, 1, "Ann", "", "");
  Keys().PushKey('n');
  ASSERT_EQ(Print().stop, Stop::Returned);
  EXPECT_TRUE(ShowsCentred(15, "Printing ....."));  // the last frame shown
  EXPECT_TRUE(Keys().Tones().empty());
}

TEST_F(PrintJobTest, OnlySmallYSaves) {
  // None of these keys may save, yet each must let the job go on and print. promptKey is what the
  // state records for the key: the character itself, or 0 for a function key such as F1.
  const struct {
    platform::KeyCode key;
    std::uint8_t promptKey;
  } cases[] = {{'Y', 'Y'}, {'n', 'n'}, {Enter, Enter}, {F1, 0}, {Esc, Esc}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.key));
    Job(1, 1, "Ann", "", "");
    Keys().PushKey(c.key);
    ASSERT_EQ(Print().stop, Stop::Returned);
    EXPECT_TRUE(printed_);
    EXPECT_EQ(app::Label().PromptKey, c.promptKey);
    EXPECT_FALSE(std::filesystem::exists(Path("HOME.add")));
    // Looks for an address file under any name, not just HOME.add.
    for (const auto& entry : std::filesystem::directory_iterator(Path(""))) {
      EXPECT_NE(entry.path().extension(), ".add");
    }
  }
}

TEST_F(PrintJobTest, ReadOnlyLibraryPrints) {
  // This replaces the whole mode, leaving just the owner's read bit, so printing must not depend
  // on opening the picture file for writing.
  std::filesystem::permissions(Path("ART.SHP"), std::filesystem::perms::owner_read);
  Job(2, 1, "Ann", "", "");
  Keys().PushKey('n');
  ASSERT_EQ(Print().stop, Stop::Returned);
  EXPECT_TRUE(printed_);
  EXPECT_TRUE(SameStream(PrinterBytes(),
                         ExpectedJob(ExpectedLabel(pictures_[1], AddressBeside("Ann", "", "")))));
}

TEST_F(PrintJobTest, AnEditCutOffBetweenItsRenamesIsUndoneBeforePrinting) {
  // What an edit killed between its renames leaves: the new picture file in
  // place, the old one kept under another name, and the note naming both.
  std::filesystem::create_hard_link(Path("ART.SHP"), Path(".ART.SHP.kept01"));
  // The pictures are in reverse order, so the printed label tells which file was used: picture 1
  // is pictures_[2] in the new file and pictures_[0] in the old one. The rename below replaces
  // only the name ART.SHP; the hard link still holds the old contents.
  WriteFile("new", ShpBytes({pictures_[2], pictures_[1], pictures_[0]}));
  std::filesystem::rename(Path("new"), Path("ART.SHP"));
  WriteFile(".ART.SDR.intent",
            "tessivo library edit 1\nART.SHP\t.ART.SHP.made01\t.ART.SHP.kept01\nend\n");

  Job(1, 1, "A", "B", "C");
  Keys().PushKey('n');
  ASSERT_EQ(Print().stop, Stop::Returned);
  EXPECT_TRUE(printed_);
  EXPECT_TRUE(SameStream(PrinterBytes(),
                         ExpectedJob(ExpectedLabel(pictures_[0], AddressBeside("A", "B", "C")))));
  EXPECT_FALSE(Exists(".ART.SDR.intent"));
  EXPECT_FALSE(Exists(".ART.SHP.kept01"));
  EXPECT_TRUE(NoFileOpen());
}

TEST_F(PrintJobTest, PrinterNotReadyGetsOnePromptAndOneMoreLook) {
  // The folder does not exist, so the printer file cannot be created there and both looks at the
  // printer fail.
  settings_.printer = Path("NO-SUCH-FOLDER/LPT1.PRN").string();
  Restart();
  Job(1, 1, "Ann", "", "");
  Keys().PushKey('n');
  ASSERT_EQ(Print().stop, Stop::WaitingForKey);
  EXPECT_TRUE(ShowsCentred(15, "Check Printer, Then Hit A Key"));
  ASSERT_EQ(Keys().Tones().size(), 2u);  // the error beep
  EXPECT_EQ(Keys().Tones()[0].hz, 800);

  // A function key at the save offer answers that offer only.
  Restart();
  Job(1, 1, "Ann", "", "");
  Keys().PushKey(F1);
  ASSERT_EQ(Print().stop, Stop::WaitingForKey);
  EXPECT_TRUE(ShowsCentred(15, "Check Printer, Then Hit A Key"));

  // After the second look: a notice that nothing was printed (its key is
  // the next one), and the entries as typed are kept for the next form.
  Restart();
  Job(1, 4, "Ann", "1 Elm St", "");
  // One key for each step: 'n' declines the save, 'k' answers the printer prompt, 'z' goes to the
  // notice. 'w' must be left over, which shows that nothing else asked for a key. PromptKey stays
  // 'k', so the notice's key is not recorded.
  Keys().PushKeys({'n', 'k', 'z', 'w'});
  ASSERT_EQ(Print().stop, Stop::Returned);
  EXPECT_TRUE(ShowsCentred(15, "Folder Not Found. Nothing Printed"));
  EXPECT_FALSE(printed_);
  EXPECT_EQ(app::Label().PromptKey, 'k');
  EXPECT_EQ(platform::ReadRawKey(), 'w');  // no second prompt
  EXPECT_EQ(platform::OpenWindowCount(), 0);
  EXPECT_TRUE(NoFileOpen());
  EXPECT_FALSE(std::filesystem::exists(Path("NO-SUCH-FOLDER")));
  // Taking the entries also clears them, so a second call finds nothing. The lines come back
  // without the 8-blank indent used for printing.
  const std::optional<app::KeptEntries> kept = app::TakeKeptEntries();
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->pictureNumber, 1);
  EXPECT_EQ(kept->labelCount, 4);
  EXPECT_EQ(kept->lines, (std::array<std::string, 3>{"Ann", "1 Elm St", ""}));
  EXPECT_FALSE(app::TakeKeptEntries().has_value()) << "kept for one form only";
}

// Ctrl-C waiting when the labels are about to go ends the job between two
// labels: a file keeps what was sent, and the user is told how much.
TEST_F(PrintJobTest, CtrlCEndsTheJobBetweenLabelsAndSaysWhatWasSent) {
  Job(1, 3, "Ann", "", "");
  // 'n' answers the save offer and 3, the code of Ctrl-C, stays waiting. It is noticed after the
  // label spacing is sent but before the first label, hence 0 of 3.
  Keys().PushKeys({'n', 3});
  const RunResult result = Print();
  ASSERT_EQ(result.stop, Stop::Exited);
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_TRUE(SameStream(PrinterBytes(), SpacingLabel)) << "no label after the Ctrl-C";
  EXPECT_EQ(platform::PrinterInterruptLine(), "tessivo: interrupted: 0 of 3 labels sent to " +
                                                  Path("LPT1.PRN").string() +
                                                  ", which keeps them\n");
}

// A job that ends as it should leaves nothing to tell; the line names one
// label as one.
TEST_F(PrintJobTest, AFinishedJobLeavesNoInterruptLine) {
  // Sets up an interrupt line by hand, so that the empty line expected at the end shows that the
  // job cleared it, not that none was ever there.
  platform::PrinterJobProgress(0, 1);
  EXPECT_EQ(platform::PrinterInterruptLine(), "tessivo: interrupted: 0 of 1 label sent to " +
                                                  Path("LPT1.PRN").string() +
                                                  ", which keeps them\n");
  Job(1, 1, "Ann", "", "");
  Keys().PushKey('n');
  ASSERT_EQ(Print().stop, Stop::Returned);
  EXPECT_TRUE(printed_);
  EXPECT_EQ(platform::PrinterInterruptLine(), "");
}

TEST_F(PrintJobTest, PictureBeyondTheLibraryPrintsNoLabel) {
  WriteFile("SHORT.SDR", SdrBytes({"ONE", "TWO", "THREE"}));
  // The library names three pictures but this file holds two, followed by 100 stray bytes that
  // must not pass for the third. Picture 3 therefore has a name but no picture.
  WriteFile("SHORT.SHP", ShpBytes({pictures_[0], pictures_[1]}) + std::string(100, '\x55'));
  const struct {
    const char* library;
    int number;
  } cases[] = {{"ART.SDR", 4}, {"ART.SDR", 999}, {"SHORT.SDR", 3}};
  std::size_t before = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.library) + " " + std::to_string(c.number));
    Job(c.number, 2, "Ann", "", "", c.library);
    Keys().PushKey('n');
    ASSERT_EQ(Print().stop, Stop::Returned);
    EXPECT_FALSE(printed_);
    EXPECT_TRUE(ShowsCentred(15, "Graphic Not In Library"));
    // The line spacing is put back all the same.
    EXPECT_TRUE(SameStream(PrinterBytes().substr(before), SpacingLabel + SpacingNormal));
    before = PrinterBytes().size();
    EXPECT_EQ(platform::OpenWindowCount(), 0);
    EXPECT_TRUE(NoFileOpen());
  }
}

TEST_F(PrintJobTest, PrinterErrorWhileSendingStopsTheJob) {
  // Unlike a missing folder, this device opens without trouble, so the printer check passes and
  // the failure appears only once bytes are sent.
  settings_.printer = "/dev/full";  // every write fails: no space left
  Restart();
  Job(1, 3, "Ann", "", "");
  Keys().PushKey('n');
  ASSERT_EQ(Print().stop, Stop::Returned);
  EXPECT_FALSE(printed_);
  EXPECT_TRUE(ShowsCentred(15, "Printer Error. Check Printer"));
  EXPECT_EQ(platform::OpenWindowCount(), 0);
  EXPECT_TRUE(NoFileOpen());
}

TEST_F(PrintJobTest, FailingPrintCommandIsAPrinterError) {
  // cat reads everything, so no write fails; the exit status 3 is the only sign of trouble. The
  // job must wait for the command to end before it reports success.
  settings_.printer = "|cat >/dev/null; exit 3";
  Restart();
  Job(1, 1, "Ann", "", "");
  Keys().PushKey('n');
  ASSERT_EQ(Print().stop, Stop::Returned);
  EXPECT_FALSE(printed_);
  EXPECT_TRUE(ShowsCentred(15, "Printer Error. Check Printer"));
}

TEST_F(PrintJobTest, PrintCommandGetsOneJobPerPrintJob) {
  const std::string out = Path("jobs.out").string();
  // Both redirections append, so the output of successive jobs piles up in one file, and each run
  // of the command adds one END. The two-label job must give both labels before a single END,
  // which shows that the command is started per job, not per label.
  settings_.printer = "|cat >>" + out + "; echo END >>" + out;
  Restart();
  for (int count : {1, 2}) {
    Job(1, count, "Ann", "", "");
    Keys().PushKey('n');
    ASSERT_EQ(Print().stop, Stop::Returned);
    EXPECT_TRUE(printed_);
  }
  const std::string label = ExpectedLabel(pictures_[0], AddressBeside("Ann", "", ""));
  EXPECT_TRUE(SameStream(ReadFile("jobs.out"),
                         ExpectedJob(label) + "END\n" + ExpectedJob(label + label) + "END\n"));
}

TEST_F(PrintJobTest, ControlBytesInAnAddressLineReachThePrinterAsBlanks) {
  // The name is five characters: A, ESC, @, form feed, B. The literal is broken before B because B
  // is a hex digit and would be drawn into the \x0C escape.
  Job(1, 1,
      std::string("A\x1B"
                  "@\x0C"
                  "B",
                  5),
      "\x07", "C\x7F");
  Keys().PushKey('n');
  ASSERT_EQ(Print().stop, Stop::Returned);
  // The indexes match those Job() uses for the text lines: 2, 6 and 10 of 13, with the others
  // empty.
  std::vector<std::string> sent(13);
  // Each control byte turns into one blank rather than being dropped, so the characters after it
  // keep their column. The @ after ESC is printable and stays.
  sent[2] = "        A @ B";
  // Nine blanks: the indent of 8 and one in place of \x07. In the next line \x7F likewise becomes
  // a blank after the C.
  sent[6] = "         ";
  sent[10] = "        C ";
  EXPECT_TRUE(SameStream(PrinterBytes(), ExpectedJob(ExpectedLabel(pictures_[0], sent))));
}

}  // namespace
}  // namespace app_test
