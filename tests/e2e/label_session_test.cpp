// tessivo as a user runs it: in a terminal, on the sample library, printing
// to a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pty_harness.h"

namespace {

namespace fs = std::filesystem;
using ptyharness::PtySession;

// What an xterm sends.
const std::string Enter = "\r", F4 = "\x1bOS", F10 = "\x1b[21~", CtrlC = "\x03";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// The stream of one label, worked out here from the record's bits.
std::string LabelFromRecord(const std::string& record, const std::vector<std::string>& text) {
  const auto dot = [&](int row, int x) {
    const auto byte =
        static_cast<unsigned char>(record[static_cast<std::size_t>(4 + row * 11 + x / 8)]);
    return (byte >> (7 - x % 8)) & 1;
  };
  std::string out;
  for (int band = 0; band < 13; ++band) {
    if (!text[static_cast<std::size_t>(band)].empty())
      out += text[static_cast<std::size_t>(band)] + "\r";
    out += std::string("\x1bL\x58\x00", 4);
    for (int x = 0; x < 88; ++x) {
      out += static_cast<char>(dot(4 * band, x) * 8 + dot(4 * band + 1, x) * 4 +
                               dot(4 * band + 2, x) * 2 + dot(4 * band + 3, x));
    }
    out += "\r\n";
  }
  for (int i = 0; i < 5; ++i) out += "\r\n";
  return out;
}

class LabelSession : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    work_ = fs::path(E2E_WORK_DIR) / info->name();
    fs::remove_all(work_);
    fs::create_directories(work_);
    for (const char* f : {"SAMPLE.SDR", "SAMPLE.SHP"})
      fs::copy_file(fs::path(EXAMPLES_DIR) / f, work_ / f);
    ptyharness::PtyOptions options;
    options.workDir = work_.string();
    session_ = std::make_unique<PtySession>(options);
    sttyBefore_ = session_->Stty();
    session_->Start({TESSIVO_PROGRAM, "--printer", "LPT1.PRN", "--quiet"});
  }

  // Past the about screen to the first form.
  void ToForm() {
    ASSERT_TRUE(session_->WaitForText("T E S S I V O")) << session_->Screen();
    session_->Settle();
    session_->Type("x");
    ASSERT_TRUE(session_->WaitForText("Enter Graphic Library Name")) << session_->Screen();
    session_->Settle();
  }
  void TypeField(const std::string& text) { session_->Type(text + Enter); }
  // The form's field on row y (from column 40) begins with text.
  bool FieldStartsWith(int y, const std::string& text) {
    std::u32string cells;
    for (int x = 40; x < 72; ++x) {
      const std::u32string t = session_->Cell(x, y).text;
      cells += t.empty() ? U" " : t;
    }
    return ptyharness::ToUtf8(cells).starts_with(text);
  }
  bool RowHas(int y, const std::string& text) {
    return session_->Row(y).find(text) != std::string::npos;
  }

  fs::path work_;
  std::unique_ptr<PtySession> session_;
  std::string sttyBefore_;
};

TEST_F(LabelSession, WholeLabelTypedAndTwoLabelsPrinted) {
  ASSERT_TRUE(session_->WaitForText("Print Master .SDR Libraries."));
  session_->Settle();
  EXPECT_TRUE(RowHas(6, "T E S S I V O"));
  ToForm();

  TypeField("sample.sdr");
  session_->Type(F4);
  ASSERT_TRUE(session_->WaitForText("Press Any Key When Ready")) << session_->Screen();
  // The listing over the form: numbered names, the 8th is the flower.
  EXPECT_TRUE(RowHas(6, " 1-HOUSE")) << session_->Screen();
  EXPECT_TRUE(RowHas(13, " 8-FLOWER")) << session_->Screen();
  EXPECT_TRUE(RowHas(19, " 14-FISH")) << session_->Screen();
  session_->Type("x");
  ASSERT_TRUE(session_->WaitFor([&] { return !RowHas(23, "Press Any Key"); }));

  TypeField("8");
  TypeField("2");
  TypeField("Ann Smith");
  TypeField("1 Elm Street");
  session_->Type("Salem, OR 97301");
  ASSERT_TRUE(session_->WaitForText("Salem, OR 97301"));
  const std::string dot = "\u00B7";
  for (auto [y, text] : {std::pair{8, "SAMPLE.SDR" + dot},
                         {10, "8" + dot + dot},
                         {12, "2" + dot + dot},
                         {14, "Ann Smith" + dot},
                         {16, "1 Elm Street" + dot},
                         {18, "Salem, OR 97301" + dot}}) {
    EXPECT_TRUE(FieldStartsWith(y, text)) << session_->Row(y);
  }
  session_->Type(Enter);
  ASSERT_TRUE(session_->WaitForText("Save Address Before Printing?")) << session_->Screen();
  session_->Type("n");

  // The next cycle: the library kept, every other field empty.
  ASSERT_TRUE(session_->WaitFor([&] { return !RowHas(15, "Save Address"); }));
  session_->Settle(300);
  EXPECT_TRUE(RowHas(8, "SAMPLE.SDR"));
  EXPECT_FALSE(RowHas(14, "Ann Smith"));
  EXPECT_TRUE(RowHas(10, "\u00B7\u00B7\u00B7")) << session_->Row(10);

  const std::string shp = ReadAll(work_ / "SAMPLE.SHP");
  const std::string flower = shp.substr(7 * 577, 577);
  std::vector<std::string> text(13);
  text[2] = "        Ann Smith";
  text[6] = "        1 Elm Street";
  text[10] = "        Salem, OR 97301";
  const std::string label = LabelFromRecord(flower, text);
  const std::string expected =
      "\x1b"
      "A\x04" +
      label + label +
      "\x1b"
      "2";
  EXPECT_EQ(ReadAll(work_ / "LPT1.PRN"), expected);

  session_->Type(F10);
  const auto status = session_->WaitExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0);
}

TEST_F(LabelSession, FTenEndsWithZeroAndGivesTheTerminalBack) {
  ToForm();
  TypeField("sample.sdr");
  session_->Type(F10);
  const auto status = session_->WaitExit();
  ASSERT_TRUE(status);
  EXPECT_FALSE(status->signalled);
  EXPECT_EQ(status->code, 0);
  EXPECT_EQ(session_->Stty(), sttyBefore_);
  EXPECT_TRUE(session_->CursorVisible());
  EXPECT_FALSE(fs::exists(work_ / "LPT1.PRN") && !ReadAll(work_ / "LPT1.PRN").empty());
}

// Letters a terminal sends in UTF-8 whose code page 437 codes are also the
// mouse's (u umlaut 129, e acute 130): typed, they stay in the name field.
TEST_F(LabelSession, AccentedNameTypedInUtf8StaysInItsField) {
  ToForm();
  session_->Type("\t\t\t");  // on to the name
  session_->Settle();
  session_->Type("M\xc3\xbcller \xc3\xa9");
  ASSERT_TRUE(session_->WaitForText("M\u00FCller \u00E9")) << session_->Screen();
  EXPECT_TRUE(FieldStartsWith(14, "M\u00FCller \u00E9")) << session_->Row(14);
}

// National letters typed in the form as a UTF-8 terminal sends them: the
// printer gets their code page 437 bytes, and the preview of that job has
// the letters themselves in its text.
TEST_F(LabelSession, NationalLettersPrintInCodePage437AndPreviewAsThemselves) {
  ToForm();
  TypeField("sample.sdr");
  TypeField("8");
  TypeField("1");
  TypeField("J\u00FCrgen M\u00FCller");
  TypeField("Hauptstra\u00DFe 12");
  session_->Type("\u00C5re, Pe\u00F1a Ren\u00E9e \u00C7ay");
  ASSERT_TRUE(session_->WaitForText("\u00C5re, Pe\u00F1a Ren\u00E9e \u00C7ay"))
      << session_->Screen();
  session_->Type(Enter);
  ASSERT_TRUE(session_->WaitForText("Save Address Before Printing?")) << session_->Screen();
  session_->Type("n");
  ASSERT_TRUE(session_->WaitFor([&] { return !RowHas(15, "Save Address"); }));
  session_->Settle(300);

  const std::string job = ReadAll(work_ / "LPT1.PRN");
  for (const std::string line : {"        J\x81rgen M\x81ller\r",
                                 "        Hauptstra\xE1"
                                 "e 12\r",
                                 "        \x8Fre, Pe\xA4"
                                 "a Ren\x82"
                                 "e \x80"
                                 "ay\r"}) {
    EXPECT_NE(job.find(line), std::string::npos) << line;
  }
  const auto preview = ptyharness::RunWithoutTerminal(
      {PREVIEW_PROGRAM, (work_ / "LPT1.PRN").string(), "-o", (work_ / "label.pdf").string()},
      30000);
  ASSERT_TRUE(preview.status && preview.status->code == 0) << preview.err;
  const auto text = ptyharness::RunWithoutTerminal(
      {PDFTOTEXT_PROGRAM, (work_ / "label.pdf").string(), "-"}, 30000);
  for (const std::string line : {"J\u00FCrgen M\u00FCller\n", "Hauptstra\u00DFe 12\n",
                                 "\u00C5re, Pe\u00F1a Ren\u00E9e \u00C7ay\n"}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << line << " in:\n" << text.out;
  }
  session_->Type(F10);
  ASSERT_TRUE(session_->WaitExit());
}

TEST_F(LabelSession, CtrlCEndsWith255AndGivesTheTerminalBack) {
  ToForm();
  session_->Type("sam");
  session_->Type(CtrlC);
  const auto status = session_->WaitExit();
  ASSERT_TRUE(status);
  EXPECT_FALSE(status->signalled);
  EXPECT_EQ(status->code, 255);
  EXPECT_NE(session_->Output().find("^C"), std::string::npos);
  EXPECT_EQ(session_->Stty(), sttyBefore_);
  EXPECT_TRUE(session_->CursorVisible());
}

TEST_F(LabelSession, KeyThirtyOneEndsAfterTheNoticeAndTheLastScreenStays) {
  ToForm();
  TypeField("sample.sdr");
  session_->Type(F4);
  ASSERT_TRUE(session_->WaitForText("Press Any Key When Ready")) << session_->Screen();
  session_->Type("\x1f");  // Ctrl-_ : the control character 31
  ASSERT_TRUE(session_->WaitFor([&] { return !RowHas(23, "Press Any Key"); }));
  session_->Settle();
  // Up to the first field, then Up out of the form: no picture number.
  session_->Type("\x1b[A");
  session_->Settle();
  session_->Type("\x1b[A");
  ASSERT_TRUE(session_->WaitForText("You Must Enter A Graphic Number")) << session_->Screen();
  session_->Type("x");  // ends the notice's pause
  const auto status = session_->WaitExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0);
  EXPECT_EQ(session_->Stty(), sttyBefore_);
  // Back on the user's own screen, the program's last screen (the cycle's
  // shade, every window closed) is still there.
  session_->Settle();
  const std::string shade = "\u2592\u2592\u2592\u2592\u2592\u2592\u2592\u2592";
  for (int y = 1; y <= 24; ++y) EXPECT_TRUE(RowHas(y, shade)) << session_->Screen();
}

// A work folder of the sample library, for a session of its own.
fs::path SampleFolder(const std::string& name) {
  fs::path work = fs::path(E2E_WORK_DIR) / name;
  fs::remove_all(work);
  fs::create_directories(work);
  for (const char* f : {"SAMPLE.SDR", "SAMPLE.SHP"})
    fs::copy_file(fs::path(EXAMPLES_DIR) / f, work / f);
  return work;
}

// A Latin-1 terminal: the screen is drawn in Latin-1 bytes (the field's
// dots B7) and the frame's marks in the terminal's line-drawing set; typed
// Latin-1 letters are the form's letters, printed as code page 437; a
// letter page 437 lacks (Ø) is refused with a beep.
TEST(TerminalCharset, ALatinOneTerminalDrawsAndReadsLatinOne) {
  const fs::path work = SampleFolder("latin1");
  const fs::path locales = work / "locales";
  fs::create_directories(locales);
  const std::string made = "localedef -i en_US -f ISO-8859-1 '" +
                           (locales / "en_US.ISO-8859-1").string() + "' >/dev/null 2>&1";
  if (std::system(made.c_str()) != 0) GTEST_SKIP() << "localedef cannot make a Latin-1 locale";
  ptyharness::PtyOptions options;
  options.workDir = work.string();
  options.env = {"LOCPATH=" + locales.string(), "LC_ALL=en_US.ISO-8859-1"};
  PtySession session(options);
  session.Start({TESSIVO_PROGRAM, "--printer", "LPT1.PRN"});
  ASSERT_TRUE(session.WaitForText("T E S S I V O")) << session.Screen();
  session.Settle();
  session.Type("x");
  ASSERT_TRUE(session.WaitForText("Enter Graphic Library Name")) << session.Screen();
  session.Settle();
  EXPECT_NE(session.Output().find("\xB7\xB7\xB7"), std::string::npos) << "the field's dots";
  EXPECT_EQ(session.Output().find("\xC2\xB7"), std::string::npos) << "UTF-8 on a Latin-1 terminal";
  session.Type("sample.sdr" + Enter + "8" + Enter + "1" + Enter);
  const int bells = session.Bells();
  session.Type("M\xFCller \xD8");  // ü, then Ø
  session.Settle(300);
  EXPECT_GT(session.Bells(), bells) << "Ø is refused with a beep";
  EXPECT_NE(session.Output().find("M\xFCller"), std::string::npos);
  session.Type(Enter + "Street" + Enter + "City" + Enter);
  ASSERT_TRUE(session.WaitForText("Save Address Before Printing?")) << session.Screen();
  session.Type("n");
  session.Settle(300);
  EXPECT_NE(ReadAll(work / "LPT1.PRN").find("        M\x81ller \r"), std::string::npos);
  session.Type(F10);
  const auto status = session.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 0);
}

// A locale whose set cannot show the screen's marks on a terminal without
// a line-drawing set: one line that names the locale's variables, exit 1,
// the terminal as it was.
TEST(TerminalCharset, ASetThatCannotShowTheScreenIsRefusedAtStart) {
  const fs::path work = SampleFolder("ascii");
  const fs::path terminfo = work / "terminfo";
  const fs::path source = work / "plain.ti";
  std::ofstream(source) << "xterm-plain|xterm without line drawing,\n"
                           "\tacsc@, smacs@, rmacs@, enacs@, use=xterm-256color,\n";
  const std::string compiled =
      "tic -x -o '" + terminfo.string() + "' '" + source.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(compiled.c_str()), 0) << "tic";
  ptyharness::PtyOptions options;
  options.workDir = work.string();
  options.term = "xterm-plain";
  options.env = {"TERMINFO=" + terminfo.string(), "LC_ALL=C"};
  PtySession session(options);
  const std::string before = session.Stty();
  session.Start({TESSIVO_PROGRAM});
  const auto status = session.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 1);
  const std::string& said = session.Output();
  EXPECT_NE(said.find("ANSI_X3.4-1968 (see LANG and LC_ALL) cannot show the screen's"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("use a UTF-8 locale such as C.UTF-8"), std::string::npos) << said;
  EXPECT_EQ(session.Stty(), before);
}

TEST(CommandLine, StartFolderThatIsGoneIsRefusedBeforeTheTerminalIsTouched) {
  // Drive C: and the printer file would otherwise fall back on the root.
  const ptyharness::CapturedRun run = ptyharness::RunWithoutTerminal(
      {"/bin/sh", "-c", "d=$(mktemp -d) && cd \"$d\" && rmdir \"$d\" && exec \"$0\" --quiet",
       TESSIVO_PROGRAM});
  ASSERT_TRUE(run.status);
  EXPECT_EQ(run.status->code, 1);
  EXPECT_NE(run.err.find("tessivo: the current folder cannot be used"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.out, "");
}

}  // namespace
