// Memory on the real program: --heap set just below each point where the
// program allocates, and exactly at it, so that every out-of-memory path is
// taken by the program a user runs and its neighbour is shown to work.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "forms/form_engine.h"
#include "picker/picker_state.h"
#include "program_session.h"

namespace reliability {
namespace {

// The heap hands out whole 8-byte granules.
constexpr std::size_t Granule(std::size_t bytes) { return (bytes + 7) / 8 * 8; }

constexpr std::size_t Tables = 2 * Granule(sizeof(forms::FieldTable));  // made at start-up
constexpr std::size_t EntryFields = Tables + 6 * Granule(sizeof(forms::FieldRecord));
constexpr std::size_t ScreenCopy = 25 * 160;
constexpr std::size_t PickerOpen = EntryFields + ScreenCopy;
constexpr std::size_t FirstListing = PickerOpen + Granule(picker::PassReserve);
// One entry listed (ART.SDR), then the help panel's copy of the screen.
constexpr std::size_t HelpPanel = PickerOpen + Granule(sizeof(picker::FileEntry)) + ScreenCopy;

class HeapLimits : public ::testing::Test {
 protected:
  void Start(std::size_t heap) {
    program_.emplace(std::vector<std::string>{"--quiet", "--heap", std::to_string(heap)});
    WriteLibrary(program_->dir, "ART", 1);
    program_->Start();
  }
  // F2 on a library field holding X; an empty field afterwards means the pick was refused.
  void PickWith(std::string_view keysInPicker = "") {
    ASSERT_TRUE(program_->ToForm()) << pty().Screen();
    pty().Type("X\r\x1b[A");  // stored, then back in the field
    pty().Type(seq::F2);
    pty().Pump(300);
    pty().Type(keysInPicker);
    pty().Pump(300);
  }
  bool LibraryFieldEmpty() {
    return pty().WaitFor(
        [&] { return pty().Row(8).find("Name : \u00B7\u00B7\u00B7") != std::string::npos; });
  }
  void ExpectCleanQuit() {
    const auto status = program_->Quit();
    ASSERT_TRUE(status.has_value()) << pty().Screen();
    EXPECT_EQ(status->code, 0);
  }
  ptyharness::PtySession& pty() { return program_->pty; }
  std::optional<Program> program_;
};

// Less than the forms take is a bad command line, said before the terminal
// is touched, not the form engine's stop on the screen.
TEST_F(HeapLimits, LessThanTheFormsTakeIsABadCommandLine) {
  for (const std::size_t heap : {Tables - 1, EntryFields - 1}) {
    SCOPED_TRACE(heap);
    const ptyharness::CapturedRun run =
        ptyharness::RunWithoutTerminal({TESSIVO_PROGRAM, "--heap", std::to_string(heap)});
    ASSERT_TRUE(run.status.has_value());
    EXPECT_EQ(run.status->code, 2);
    EXPECT_EQ(run.err, "tessivo: --heap needs a number of bytes from " +
                           std::to_string(EntryFields) + " to 1073741824, not \"" +
                           std::to_string(heap) +
                           "\"\nTry 'tessivo --help' for more information.\n");
  }
  Start(EntryFields);
  ASSERT_TRUE(program_->ToForm()) << pty().Screen();
  ExpectCleanQuit();
}

TEST_F(HeapLimits, PickerScreenCopy) {
  Start(PickerOpen - 1);
  PickWith();
  EXPECT_TRUE(LibraryFieldEmpty()) << pty().Screen();
  // At PickerOpen itself the first listing is refused next: FirstListing shows that neighbour.
  ExpectCleanQuit();
}

TEST_F(HeapLimits, FirstListing) {
  Start(FirstListing - 1);
  PickWith();
  EXPECT_TRUE(LibraryFieldEmpty()) << pty().Screen();
  ExpectCleanQuit();

  Start(FirstListing);
  PickWith("\r");
  EXPECT_TRUE(pty().WaitFor([&] { return pty().Row(8).find("C:\\ART.SDR") != std::string::npos; }))
      << pty().Screen();
  ExpectCleanQuit();
}

TEST_F(HeapLimits, LaterListingKeepsWhatFitsAndBrowsingGoesOn) {
  // The root lists SUB alone; SUB then has room for ".." and four of its ten files.
  const std::size_t heap = PickerOpen + 5 * Granule(sizeof(picker::FileEntry));
  program_.emplace(std::vector<std::string>{"--quiet", "--heap", std::to_string(heap)});
  program_->dir.MakeDir("SUB");
  for (char c = '0'; c <= '9'; ++c) program_->dir.WriteFile(std::string("SUB/F") + c + ".SDR", "");
  program_->Start();
  PickWith("\r");  // into SUB
  ASSERT_TRUE(pty().WaitForText("Matching files: 4")) << pty().Screen();
  pty().Type(seq::End);
  pty().Type(seq::Enter);
  EXPECT_TRUE(pty().WaitFor([&] { return pty().Row(8).find("C:\\SUB\\F") != std::string::npos; }))
      << pty().Screen();
  ExpectCleanQuit();
}

TEST_F(HeapLimits, HelpPanelScreenBlock) {
  Start(HelpPanel - 1);
  PickWith("\x1bOP");  // F1
  EXPECT_EQ(pty().Screen().find("sort in native DOS order"), std::string::npos) << pty().Screen();
  pty().Type("\r");
  EXPECT_TRUE(pty().WaitFor([&] { return pty().Row(8).find("C:\\ART.SDR") != std::string::npos; }))
      << "the picker did not go on without its help panel:\n"
      << pty().Screen();
  ExpectCleanQuit();

  Start(HelpPanel);
  PickWith("\x1bOP");
  EXPECT_TRUE(pty().WaitForText("sort in native DOS order")) << pty().Screen();
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;  // valgrind cannot run a program built with AddressSanitizer
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

// Every screen of a label cycle under valgrind's memory checker: the
// listing, the picker twice, a loaded address, a saved one, two labels
// printed, then F10. Valgrind's own exit code (99) reports any invalid
// access or leak.
TEST(MemoryCheck, WholeSessionUnderValgrindHasNoLeakAndNoInvalidAccess) {
  if (Sanitized) GTEST_SKIP() << "the sanitizer build checks memory itself";
  const std::string valgrind = "/usr/bin/valgrind";
  if (!std::filesystem::exists(valgrind)) GTEST_SKIP() << "valgrind is not installed";
  Program program({"--quiet"});
  WriteLibrary(program.dir, "ART", 3);
  program.dir.WriteFile("HOME.ADD", AddressRecord("ANN SMITH", "1 HIGH STREET", "SPRINGFIELD"));
  const std::string log = program.dir / "valgrind.log";
  program.Start({valgrind, "--quiet", "--error-exitcode=99", "--leak-check=full",
                 "--errors-for-leak-kinds=definite,indirect", "--log-file=" + log});
  ptyharness::PtySession& pty = program.pty;
  const int slow = 60000;  // everything runs some twenty times slower
  ASSERT_TRUE(pty.WaitForText("T E S S I V O", slow)) << pty.Screen();
  pty.Type(" ");
  ASSERT_TRUE(pty.WaitForText("Enter Graphic Library Name", slow)) << pty.Screen();
  pty.Type(seq::F2);
  ASSERT_TRUE(pty.WaitForText("ART", slow)) << pty.Screen();
  pty.Type(seq::Enter);
  ASSERT_TRUE(
      pty.WaitFor([&] { return pty.Row(8).find("C:\\ART.SDR") != std::string::npos; }, slow));
  pty.Type(seq::F4);
  ASSERT_TRUE(pty.WaitForText("Press Any Key When Ready", slow)) << pty.Screen();
  pty.Type(" ");
  pty.Type(seq::F6);
  ASSERT_TRUE(pty.WaitForText("HOME", slow)) << pty.Screen();
  pty.Type(seq::Enter);
  ASSERT_TRUE(
      pty.WaitFor([&] { return pty.Row(14).find("ANN SMITH") != std::string::npos; }, slow));
  pty.Type("\r2\r2\r\r\r\r");
  ASSERT_TRUE(pty.WaitForText("Save Address Before Printing?", slow)) << pty.Screen();
  pty.Type("ywork\r");
  ASSERT_TRUE(pty.WaitFor(
      [&] {
        return ReadAll(program.Printer())
            .ends_with(
                "\x1b"
                "2");
      },
      slow));
  ASSERT_TRUE(pty.WaitForText("Enter Graphic Library Name", slow)) << pty.Screen();
  pty.Type(seq::F10);
  const auto status = pty.WaitExit(slow);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code, 0) << ReadAll(log);
  EXPECT_TRUE(std::filesystem::exists(log)) << "valgrind did not run";
  EXPECT_EQ(program.dir.ReadFile("WORK.add").size(), 93u);
}

}  // namespace
}  // namespace reliability
