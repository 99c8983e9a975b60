// Files the program did not write, on the real program: address files of
// every awkward size and length byte, library names that are no files, a
// picture file shorter than one record, and an index of 1 MiB.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/label_cycle.h"
#include "app/label_state.h"
#include "app/picture_listing.h"
#include "picker/picker.h"
#include "platform/headless_backend.h"
#include "platform/program_end.h"
#include "platform/screen/windows.h"
#include "platform/state.h"
#include "program_session.h"

namespace reliability {
namespace {

// Columns x..x+width-1 of row y as the emulator shows them, middle dots as '.'.
std::string Field(const ptyharness::PtySession& pty, int x, int y, int width) {
  std::string out;
  for (int c = x; c < x + width; ++c) {
    const std::u32string text = pty.Cell(c, y).text;
    out += text.empty()        ? std::string(" ")
           : text == U"\u00B7" ? std::string(".")
                               : ptyharness::ToUtf8(text);
  }
  return out;
}

std::string Padded(const std::string& text) { return text + std::string(30 - text.size(), '.'); }

// A line of the given length byte followed by 30 bytes.
std::string LineWithLength(int length, char fill) {
  return std::string(1, static_cast<char>(length)) + std::string(30, fill);
}

TEST(HostileFiles, AddressFilesOfEverySizeLoadWholeOrNotAtAll) {
  Program program({"--quiet"});
  const std::string record = AddressRecord("NAME93", "STREET93", "CITY93");
  program.dir.WriteFile("S93.ADD", record);
  program.dir.WriteFile("S0.ADD", "");
  program.dir.WriteFile("S1.ADD", "\x05");
  program.dir.WriteFile("S92.ADD", AddressRecord("NAME92", "STREET92", "CITY92").substr(0, 92));
  program.dir.WriteFile(
      "S1000.ADD", AddressRecord("NAME1000", "STREET1000", "CITY1000") + std::string(907, 'J'));
  program.dir.WriteFile("LENGTHS.ADD",
                        LineWithLength(0, 'A') + LineWithLength(30, 'B') + LineWithLength(31, 'C'));
  program.dir.WriteFile(
      "L255.ADD", LineWithLength(255, 'D') + LineWithLength(255, 'E') + LineWithLength(255, 'F'));
  program.Start();
  ASSERT_TRUE(program.ToForm());
  ptyharness::PtySession& pty = program.pty;

  const struct {
    const char* file;
    std::string name, street, city;  // as the fields show them afterwards
    bool notice;
  } cases[] = {
      {"S93.ADD", Padded("NAME93"), Padded("STREET93"), Padded("CITY93"), false},
      {"S0.ADD", Padded("NAME93"), Padded("STREET93"), Padded("CITY93"), true},
      {"S1.ADD", Padded("NAME93"), Padded("STREET93"), Padded("CITY93"), true},
      {"S92.ADD", Padded("NAME93"), Padded("STREET93"), Padded("CITY93"), true},
      {"S1000.ADD", Padded("NAME1000"), Padded("STREET1000"), Padded("CITY1000"), false},
      {"LENGTHS.ADD", Padded(""), std::string(30, 'B'), std::string(30, 'C'), false},
      {"L255.ADD", std::string(30, 'D'), std::string(30, 'E'), std::string(30, 'F'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    pty.Type(seq::F6);
    ASSERT_TRUE(pty.WaitForText("S93")) << pty.Screen();
    // A printable key opens the picker's name prompt.
    pty.Type(std::string(c.file) + "\r");
    if (c.notice) {
      ASSERT_TRUE(pty.WaitForText("Not An Address File")) << pty.Screen();
      pty.Type(" ");
      ASSERT_TRUE(pty.WaitFor(
          [&] { return pty.Screen().find("Not An Address File") == std::string::npos; }));
    }
    pty.WaitFor([&] {
      return Field(pty, 40, 14, 30) == c.name && Field(pty, 40, 16, 30) == c.street &&
             Field(pty, 40, 18, 30) == c.city;
    });
    EXPECT_EQ(Field(pty, 40, 14, 30), c.name);
    EXPECT_EQ(Field(pty, 40, 16, 30), c.street);
    EXPECT_EQ(Field(pty, 40, 18, 30), c.city);
  }
  const auto status = program.Quit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code, 0);
}

TEST(HostileFiles, LibraryNamesThatAreNoFilesGiveNoListingAndTheBadNameNotice) {
  Program program({"--quiet", "--printer", "/dev/null"});
  testing_support::TempDir& dir = program.dir;
  dir.MakeDir("DIR.SDR");
  dir.MakeDir("DIR.SHP");
  ASSERT_EQ(mkfifo((dir / "PIPE.SDR").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((dir / "PIPE.SHP").c_str(), 0644), 0);
  dir.WriteFile("SHORT.SDR", "ONE             ");
  dir.WriteFile("SHORT.SHP", std::string(576, '\x55'));  // one byte short of a record
  program.Start();
  ASSERT_TRUE(program.ToForm());
  ptyharness::PtySession& pty = program.pty;

  const struct {
    std::string library;
    const char* notice;  // after printing one label of picture 1
  } cases[] = {
      {"DIR.SDR", "File Name Bad. Enter New Name"},
      {"PIPE.SDR", "File Name Bad. Enter New Name"},
      {"..\\.\\A.B.C\\\\D..SDR.\\.\\X.Y.Z", "File Name Bad. Enter New Name"},  // 30 characters
      {"C:\\\\..\\..\\\\PIPE.SDR\\.", "File Name Bad. Enter New Name"},
      {"SHORT.SDR", "Graphic Not In Library"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.library);
    pty.Type(c.library);
    if (c.library.size() < 30) pty.Type("\r");
    pty.Type(seq::Up);
    pty.Pump(200);
    const std::string before = pty.Screen();
    // F4 opens nothing it cannot read: the form goes on at once.
    pty.Type(seq::F4);
    pty.Pump(300);
    if (c.library != "SHORT.SDR") {
      EXPECT_EQ(pty.Screen(), before) << "F4 changed the screen";
    } else {
      ASSERT_TRUE(pty.WaitForText("Press Any Key When Ready")) << pty.Screen();
      pty.Type(" ");
      ASSERT_TRUE(pty.WaitFor([&] { return pty.Screen() == before; })) << pty.Screen();
    }
    pty.Type("\r1\r1\r\r\r\r");
    if (std::string(c.notice) == "Graphic Not In Library") {
      ASSERT_TRUE(pty.WaitForText("Save Address Before Printing?")) << pty.Screen();
      pty.Type("n");
    }
    ASSERT_TRUE(pty.WaitForText(c.notice)) << pty.Screen();
    pty.Type(" ");
    ASSERT_TRUE(program.AtForm());
    pty.Pump(100);
  }
  const auto status = program.Quit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code, 0);
}

std::set<std::string> Entries(const testing_support::TempDir& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    names.insert(e.path().filename());
  names.erase("LPT1.LOG");  // what the spooler command printed
  return names;
}

// Saves over HOME.ADD with no file allowed to grow past 0 bytes: the save
// fails, the old file stays byte for byte, nothing is left beside it, and
// printing and the next cycle go on.
void SaveUnderFileSizeLimit(const std::string& shellPrefix) {
  Program program({"--quiet", "--printer", "|cat >/dev/null"});
  WriteLibrary(program.dir, "ART", 1);
  const std::string old = AddressRecord("OLD NAME", "OLD STREET", "OLD CITY") + "and a tail";
  program.dir.WriteFile("HOME.ADD", old);
  const std::set<std::string> before = Entries(program.dir);
  program.Start({}, shellPrefix);
  ASSERT_TRUE(program.ToForm()) << program.pty.Screen();
  ptyharness::PtySession& pty = program.pty;
  program.TypeLabel("ART.SDR", "1", "1", "NEW NAME", "NEW STREET", "NEW CITY");
  ASSERT_TRUE(pty.WaitForText("Save Address Before Printing?")) << pty.Screen();
  pty.Type("yhome\r");
  const bool noticed = pty.WaitForText("Address Not Saved");
  EXPECT_EQ(program.dir.ReadFile("HOME.ADD"), old);
  EXPECT_EQ(Entries(program.dir), before) << "a file was left beside the address file";
  if (!noticed) {
    const auto end = pty.WaitExit(1000);
    ASSERT_FALSE(end.has_value()) << "the program ended at the save, signal " << end->signal
                                  << "; terminal restored: " << (pty.Stty() == program.sttyBefore);
    FAIL() << pty.Screen();
  }
  pty.Type(" ");
  ASSERT_TRUE(program.AtForm());
  const auto status = program.Quit();
  ASSERT_TRUE(status.has_value());
  EXPECT_FALSE(status->signalled);
  EXPECT_EQ(status->code, 0);
  EXPECT_EQ(pty.Stty(), program.sttyBefore);
}

TEST(HostileFiles, AddressSaveThatCannotBeWrittenKeepsTheOldFileByteForByte) {
  // The limit's signal ignored, as a shell script may leave it: every write fails.
  SaveUnderFileSizeLimit("ulimit -f 0; trap '' XFSZ;");
}

// The limit's signal at its default action must not end the program either:
// the platform ignores SIGXFSZ, so the write fails instead.
TEST(HostileFiles, FileSizeLimitIsAWriteErrorNotAnEnd) { SaveUnderFileSizeLimit("ulimit -f 0;"); }

// Headless: a megabyte through the console is a second here and minutes
// through a terminal emulator, and the program's reading is the same.
TEST(HostileFiles, IndexOfOneMegabyteIsListedToTheEnd) {
  testing_support::TempDir dir;
  std::string index(1 << 20, '\0');
  for (std::size_t i = 0; i < index.size(); ++i) index[i] = static_cast<char>('A' + i % 26);
  dir.WriteFile("BIG.SDR", index);
  platform::Settings settings;
  settings.drives = {{'C', dir.path()}};
  settings.startDir = dir.path();
  settings.printer = "/dev/null";
  platform::HeadlessSession session(settings);
  app::Forms() = forms::FormEngine{};
  picker::InitPicker();
  app::PrepareApplication();
  app::Label().LibraryName.Set("BIG.SDR");
  const std::size_t pauses = index.size() / 239;
  for (std::size_t i = 0; i < pauses; ++i) session.backend().PushKey(' ');
  session.backend().PushKey('z');
  ASSERT_NO_THROW(app::ListPictureNames());
  EXPECT_EQ(session.backend().PendingInput(), 0u);
  EXPECT_EQ(app::Label().ListingKey, 'z');
  EXPECT_EQ(platform::OpenWindowCount(), 0);
  EXPECT_TRUE(platform::State().dos.openFiles.empty());
}

}  // namespace
}  // namespace reliability
