// Saving the address before printing and loading it again with F6.
#include "app/address_files.h"

#include <gtest/gtest.h>

#include "app/label_cycle.h"
#include "app/label_printing.h"
#include "app/label_state.h"
#include "app_fixture.h"
#include "platform/screen/windows.h"
#include "platform/state.h"

namespace app_test {
namespace {

using namespace platform::keys;

// One line of an address file: a length byte, the text, then spaces up to 30, 31 bytes in all.
// "Ann" gives 0x03, the letters and 27 spaces. `text` must not exceed 30 characters, or the
// unsigned subtraction wraps to a huge count.
std::string Counted(const std::string& text) {
  return std::string(1, static_cast<char>(text.size())) + text + std::string(30 - text.size(), ' ');
}

// Pads before counting, so the length byte is 30 whatever the text was; the spaces belong to the
// line. Three of these make a 93-byte file.
std::string Blanks30(const std::string& text) {
  return Counted(text + std::string(30 - text.size(), ' '));
}

// Drives the save offer inside a print job with queued keys, then looks at the screen, the scratch
// folder and the label state. Keys have to be queued before the run, because a script that runs
// dry stops it.
class AddressFilesTest : public AppTest {
 protected:
  void SetUp() override {
    Prepare();
    MakeLibrary("ART", {TestPicture(1)});
  }
  // Fills the label state directly, so a print job can run without going through the entry form.
  // The three address lines sit at indexes 2, 6 and 10 of LabelText.
  void Address(const std::string& name, const std::string& street, const std::string& city) {
    app::LabelState& s = app::Label();
    s.LibraryName.Set("ART.SDR");
    s.PictureNumber = 1;
    s.LabelCount = 1;
    s.LabelText[2].Set(name);
    s.LabelText[6].Set(street);
    s.LabelText[10].Set(city);
  }
  // `printed_` is set only if RunPrintJob returns. After a run that stopped for a key it still
  // holds the earlier value, so tests check the stop first.
  RunResult PrintJob() {
    return Run([this] { printed_ = app::RunPrintJob(); });
  }
  // The host files whose names end in .add, any case.
  std::vector<std::string> AddressFiles() {
    // Directory order is unspecified, so callers compare against at most one name. Lowering the
    // extension finds both HOME.ADD and HOME.add.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Path(""))) {
      std::string ext = e.path().extension().string();
      for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (ext == ".add") names.push_back(e.path().filename().string());
    }
    return names;
  }
  std::string Line(int i) { return app::Label().LabelText[static_cast<std::size_t>(i)].Text(); }
  bool printed_ = false;
};

TEST_F(AddressFilesTest, NameDialogSitsOverTheSaveOffer) {
  Address("Ann", "", "");
  // Only the answer to the offer is queued, so the run stops inside the name dialog with both
  // windows still open to inspect.
  Keys().PushKey('y');
  ASSERT_EQ(PrintJob().stop, Stop::WaitingForKey);
  EXPECT_EQ(Text(22, 15, 20), "Enter Name To Save :");
  EXPECT_EQ(Attr(22, 15), 0x0E);
  EXPECT_EQ(Text(43, 15, 12), std::string(8, '\xFA') + ".ADD");
  EXPECT_EQ(platform::OpenWindowCount(), 2);  // the offer and the dialog
}

// The cases cover ordinary lines, empty ones and lines of exactly 30 characters, where no padding
// is left to add. Each case saves under the same name, so the folder must still hold one file
// after every round.
TEST_F(AddressFilesTest, SavedFileHoldsTheLinesPaddedToThirtyWithoutThePrefix) {
  const struct {
    std::string name, street, city;
  } cases[] = {
      {"Ann Smith", "1 Elm St", "Salem, OR 97301"},
      {"", "", ""},
      {std::string(30, 'N'), "x", std::string(29, 'c') + "!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Address(c.name, c.street, c.city);
    Keys().PushKey('y');
    Keys().PushText("home");
    Keys().PushKey(Enter);
    ASSERT_EQ(PrintJob().stop, Stop::Returned);
    EXPECT_TRUE(printed_);
    ASSERT_EQ(AddressFiles(), std::vector<std::string>{"HOME.add"});
    EXPECT_EQ(ReadFile("HOME.add"), Blanks30(c.name) + Blanks30(c.street) + Blanks30(c.city));
    EXPECT_EQ(app::Label().ListingKey, 0);
    EXPECT_EQ(platform::OpenWindowCount(), 0);
  }
}

// The Esc case types two letters first, to show that a partly typed name is dropped as well. In
// both cases the job itself must still finish.
TEST_F(AddressFilesTest, NothingIsSavedWithoutAName) {
  const struct {
    const char* label;
    std::vector<platform::KeyCode> keys;
  } cases[] = {
      {"Enter on the empty field", {Enter}},
      {"Esc", {'h', 'o', Esc}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Address("Ann", "", "");
    Keys().PushKey('y');
    for (platform::KeyCode k : c.keys) Keys().PushKey(k);
    ASSERT_EQ(PrintJob().stop, Stop::Returned);
    EXPECT_TRUE(printed_);  // printing goes on
    EXPECT_TRUE(AddressFiles().empty());
  }
}

TEST_F(AddressFilesTest, FullNameStaysInTheFieldAfterTheEntryForm) {
  // The entry form's options (which move on from a full field) carry over in
  // the engine; the name field must not take them.
  TypeLabel("ART.SDR", "1", "1", "Ann", "", "");
  // Eight letters fill the name field and no Enter follows. Stopping for a key proves that the
  // full field did not move on by itself; had it done so, a file or printer output could have
  // appeared.
  Keys().PushKey('y');
  Keys().PushText("abcdefgh");
  ASSERT_EQ(Run([] { app::RunLabelCycle(); }).stop, Stop::WaitingForKey);
  EXPECT_EQ(Text(43, 15, 12), "ABCDEFGH.ADD");
  EXPECT_TRUE(AddressFiles().empty());
  EXPECT_EQ(PrinterBytes(), "");
}

TEST_F(AddressFilesTest, FTenInTheNameFieldSavesAndDoesNotEndTheProgram) {
  Address("Ann", "", "");
  Keys().PushKey('y');
  Keys().PushText("work");
  Keys().PushKey(F10);
  ASSERT_EQ(PrintJob().stop, Stop::Returned);
  EXPECT_TRUE(printed_);
  EXPECT_EQ(AddressFiles(), std::vector<std::string>{"WORK.add"});
}

TEST_F(AddressFilesTest, ExistingFileIsReplaced) {
  // The old file has the same 93 bytes as a saved address, so its size alone could not reveal a
  // replacement; the contents are compared.
  WriteFile("HOME.add", std::string(93, 'x'));
  Address("Bob", "", "");
  Keys().PushKey('y');
  Keys().PushText("home");
  Keys().PushKey(Enter);
  ASSERT_EQ(PrintJob().stop, Stop::Returned);
  EXPECT_EQ(ReadFile("HOME.add"), Blanks30("Bob") + Blanks30("") + Blanks30(""));
}

TEST_F(AddressFilesTest, AddressThatCannotBeWrittenIsReportedAndTheOldFileKept) {
  // The notice text, seen where nothing is drawn over it.
  platform::State().dos.failWritesAfter = 0;
  // SaveAddress is called directly here, without a print job, so no printing notice covers row 15
  // afterwards.
  app::Label().LabelText[2].Set("Ann");
  Keys().PushText("home");
  Keys().PushKey(Enter);
  ASSERT_EQ(Run(app::SaveAddress).stop, Stop::Returned);
  platform::State().dos.failWritesAfter = -1;
  EXPECT_TRUE(ShowsCentred(15, "Address Not Saved")) << Row(15);

  // From here on each failure happens inside a print job. The old contents must survive every
  // case, including the limit of 40, which is less than the 93 bytes of a whole address.
  WriteFile("HOME.add", "old contents");
  const struct {
    const char* label;
    const char* name;
    std::int64_t failAfter;
  } cases[] = {
      {"a name the disk refuses", "a*b", -1},
      {"a write that fails half way", "home", 40},
      {"a write that fails at once", "home", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Address("Ann", "", "");
    platform::State().dos.failWritesAfter = c.failAfter;
    const std::size_t tonesBefore = Keys().Tones().size();
    Keys().PushKey('y');
    Keys().PushText(c.name);
    Keys().PushKey(Enter);
    ASSERT_EQ(PrintJob().stop, Stop::Returned);
    // Lifted again before the checks, so that the limit does not carry over into the next case.
    platform::State().dos.failWritesAfter = -1;
    // The notice (its beep; the printing notice has been drawn over it since).
    ASSERT_EQ(Keys().Tones().size(), tonesBefore + 2);
    EXPECT_EQ(Keys().Tones()[tonesBefore].hz, 800);
    EXPECT_TRUE(printed_);  // printing goes on
    EXPECT_EQ(ReadFile("HOME.add"), "old contents");
    // Also shows that a failed save leaves no second .add file behind.
    EXPECT_EQ(AddressFiles(), std::vector<std::string>{"HOME.add"});
    EXPECT_EQ(platform::OpenWindowCount(), 0);
  }
}

class LoadAddressTest : public AddressFilesTest {
 protected:
  RunResult Load() { return Run(app::LoadAddress); }
  // Puts known text in the three lines, so a load that changes them, or wrongly leaves them, can
  // be told apart.
  void SetLines(const std::string& name, const std::string& street, const std::string& city) {
    app::Label().LabelText[2].Set(name);
    app::Label().LabelText[6].Set(street);
    app::Label().LabelText[10].Set(city);
  }
};

// Length bytes 0x50 (80) and 0xFF (255) exceed the 30 characters stored and must count as 30. A
// length of 30 keeps the trailing spaces, a length of 3 drops them, and bytes after the third line
// are ignored.
TEST_F(LoadAddressTest, LengthBytesSayHowMuchOfEachLineCounts) {
  const struct {
    const char* label;
    std::string file;
    std::string name, street, city;
  } cases[] = {
      {"written by Tessivo", Blanks30("Ann") + Blanks30("1 Elm St") + Blanks30("Salem"),
       "Ann" + std::string(27, ' '), "1 Elm St" + std::string(22, ' '),
       "Salem" + std::string(25, ' ')},
      {"short lengths", Counted("Ann") + Counted("") + Counted("Salem"), "Ann", "", "Salem"},
      {"length above 30",
       std::string(1, '\x50') + std::string(30, 'a') + Counted("b") + std::string(1, '\xFF') +
           std::string(30, 'c'),
       std::string(30, 'a'), "b", std::string(30, 'c')},
      {"longer file", Counted("A") + Counted("B") + Counted("C") + "trailing bytes", "A", "B", "C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile("HOME.ADD", c.file);
    SetLines("old name", "old street", "old city");
    // Any non-zero value would do: it makes the reset to 0 after a load visible.
    app::Label().ListingKey = 31;
    Keys().PushKey(Enter);  // the only .add file
    ASSERT_EQ(Load().stop, Stop::Returned);
    EXPECT_EQ(Line(2), c.name);
    EXPECT_EQ(Line(6), c.street);
    EXPECT_EQ(Line(10), c.city);
    EXPECT_EQ(app::Label().ListingKey, 0);
    EXPECT_EQ(platform::OpenWindowCount(), 0);
  }
}

TEST_F(LoadAddressTest, ReadOnlyAddressFileLoads) {
  WriteFile("HOME.ADD", Counted("Ann") + Counted("") + Counted(""));
  // With owner read as the only permission, an open that also asked for write access would be
  // refused to an ordinary user.
  std::filesystem::permissions(Path("HOME.ADD"), std::filesystem::perms::owner_read);
  Keys().PushKey(Enter);
  ASSERT_EQ(Load().stop, Stop::Returned);
  EXPECT_EQ(Line(2), "Ann");
}

// The lines must change all together or not at all. The short file holds two complete lines, 62 of
// 93 bytes, and even those must not reach the label.
TEST_F(LoadAddressTest, FailedLoadsLeaveTheLinesAsTheyWere) {
  const struct {
    const char* label;
    const char* file;
    std::string contents;
    std::vector<platform::KeyCode> keys;
    const char* notice;
  } cases[] = {
      {"picker cancelled",
       "HOME.ADD",
       Counted("A") + Counted("B") + Counted("C"),
       {Esc},
       "File Not Found"},
      {"typed name of no file",
       "HOME.ADD",
       Counted("A") + Counted("B") + Counted("C"),
       {'n', 'o', 'n', 'e', '.', 'a', 'd', 'd', Enter},
       "File Not Found"},
      {"file shorter than a record",
       "HOME.ADD",
       Counted("A") + Counted("B"),
       {Enter},
       "Not An Address File"},
      {"empty file", "HOME.ADD", "", {Enter}, "Not An Address File"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Clears the screen state of the previous case. Neighbouring cases expect the same notice, so
    // one left on row 15 could pass for a new one. The lines are set after this, since start-up
    // runs again.
    Restart();
    WriteFile(c.file, c.contents);
    SetLines("old name", "old street", "old city");
    for (platform::KeyCode k : c.keys) Keys().PushKey(k);
    ASSERT_EQ(Load().stop, Stop::Returned);
    EXPECT_TRUE(ShowsCentred(15, c.notice)) << Row(15);
    EXPECT_EQ(Line(2), "old name");
    EXPECT_EQ(Line(6), "old street");
    EXPECT_EQ(Line(10), "old city");
    EXPECT_EQ(platform::OpenWindowCount(), 0);
    // A file opened and then rejected as too short has to be closed as well.
    EXPECT_TRUE(platform::State().dos.openFiles.empty());
  }
}

}  // namespace
}  // namespace app_test
