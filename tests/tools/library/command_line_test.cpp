// The command line of tessivo-library, and picture names as it makes them.
#include <gtest/gtest.h>

#include "library_fixtures.h"
#include "printing/library/picture_name.h"

namespace {

using namespace library_fixtures;

// Both library files exist, though empty, so a complaint in these cases comes from the command
// line and not from a missing library. Standard error is compared whole: one line of reason, then
// the pointer to the help, with nothing before or after. Exit code 2 is the tool's answer when it
// did nothing.
TEST(CommandLine, MistakesGiveOneLineAndAPointerToTheHelp) {
  testing_support::TempDir dir;
  dir.WriteFile("LIB.SDR", "");
  dir.WriteFile("LIB.SHP", "");
  const std::string lib = dir / "LIB.SDR";
  struct Case {
    std::vector<std::string> args;
    // The text expected between "tessivo-library: " and the end of the first line, without either.
    std::string said;
  } cases[] = {
      {{"--bogus", "list", lib}, "unknown option --bogus"},
      {{"--f", "list", lib}, "option --f is ambiguous (--fit, --force)"},
      {{"-x", "list", lib}, "unknown option -x"},
      {{"list", lib, "--threshold"}, "option --threshold needs a value"},
      {{"add", lib, "a.png", "A", "--threshold", "256"},
       "--threshold needs a number from 0 to 255, not \"256\""},
      {{"add", lib, "a.png", "A", "-t", "12x"},
       "--threshold needs a number from 0 to 255, not \"12x\""},
      {{"export", lib, "1", "a.png", "--scale", "0"},
       "--scale needs a number from 1 to 64, not \"0\""},
      {{"add", lib, "a.png", "A", "--scale", "2"}, "--scale has no use with add"},
      {{"export", lib, "1", "a.png", "--dither"}, "--dither has no use with export"},
      {{"list", lib, "--force"}, "--force has no use with list"},
      {{"add", lib, "a.png", "A", "-d", "-t", "9"}, "give --threshold or --dither, not both"},
      {{}, "no command given"},
      {{"show", lib}, "unknown command \"show\""},
      {{"\x1b[2J", lib}, "unknown command \"\\x1B[2J\""},  // no escape reaches the terminal
      {{"list"}, "list: no library given"},
      {{"add", lib, "a.png"}, "add takes the library and 2 more arguments"},
      {{"remove", lib, "1", "2"}, "remove takes the library and 1 more argument"},
      {{"new", lib, "x"}, "new takes only the library"},
  };
  for (const Case& c : cases) {
    const Result r = Tool(c.args);
    EXPECT_EQ(r.code, 2) << c.said;
    EXPECT_EQ(r.err, "tessivo-library: " + c.said +
                         "\nTry 'tessivo-library --help' for more information.\n");
    EXPECT_EQ(r.out, "");
  }
}

// The name holds an escape sequence and a line break, and no such file is made. The message has to
// spell both bytes out, as \x1B and \x0A, so the one real line break is the one that ends the
// message. The last check makes sure that the raw escape byte is nowhere in the text.
TEST(CommandLine, AFileNameInAMessageIsShownNotObeyed) {
  testing_support::TempDir dir;
  const Result r = Tool({"list", dir / "A\x1b[2J\n.SDR"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("/A\\x1B[2J\\x0A.SDR: no such index file\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
}

// Shortened options stand before the command and between its arguments, and "-dash-" after the
// double dash is a picture name although it begins like an option. The 87 dots follow from the
// shape of a dot, 1/120 inch wide and 1/72 high: 52 dots are 0.722 inch high, and a square as wide
// as that takes 0.722 x 120 = 86.7 dots.
TEST(CommandLine, OptionsGoAnywhereAndDoubleDashEndsThem) {
  testing_support::TempDir dir;
  dir.WriteFile("LIB.SDR", "");
  dir.WriteFile("LIB.SHP", "");
  WriteBytes(dir / "b.pbm", Pbm(2, 2, {true, true, true, true}));
  const Result r = Tool({"--inv", "add", dir / "LIB.SDR", "--dith", dir / "b.pbm", "--", "-dash-"});
  EXPECT_EQ(r.code, 1) << r.err;  // inverted black: no dots
  EXPECT_NE(
      r.out.find("added picture 1 \"-DASH-\": 2 x 2 pixels in 87 x 52 dots, dithered, inverted"),
      std::string::npos)
      << r.out;
}

// The second argument of RunTool names the file that takes standard output, as the last case shows
// by reading it back. On Linux /dev/full fails each write with "no space left", so help that could
// not be written must end in exit code 1 and not pass for success.
TEST(CommandLine, HelpAndVersionGoToStandardOutputAndFailWhenItCannotBeWritten) {
  testing_support::TempDir dir;
  for (const char* option : {"--help", "-h", "--he"}) {
    const Result r = Tool({option});
    EXPECT_EQ(r.code, 0) << option;
    EXPECT_TRUE(r.out.starts_with("Usage: tessivo-library COMMAND LIBRARY.SDR")) << option;
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(Tool({"-V"}).out, "tessivo-library " TESSIVO_VERSION "\n");
  // The version is asked for after a command whose library does not exist; exit code 0 shows that
  // the option is answered before the library is looked for.
  EXPECT_EQ(Tool({"list", "anything", "--version"}).code, 0);

  for (const char* option : {"--help", "--version"}) {
    const Process p = RunTool({option}, "/dev/full");
    EXPECT_EQ(p.code, 1) << option;
    EXPECT_NE(p.err.find("tessivo-library: cannot write the"), std::string::npos) << p.err;
  }
  const Process ok = RunTool({"--version"}, dir / "out");
  EXPECT_EQ(ok.code, 0);
  EXPECT_EQ(dir.ReadFile("out"), "tessivo-library " TESSIVO_VERSION "\n");
}

// A stored name is 16 bytes, padded with blanks or cut, one byte a character after conversion.
// Length is therefore counted in code page 437 and not in UTF-8: "café ñoño" has 9 characters and
// gets 7 blanks. Leading blanks are kept, but a name of blanks alone is refused.
TEST(PictureNames, AreUpperCasedCutOrPaddedInCodePage437) {
  struct Case {
    std::string given;
    std::string stored;  // empty: refused
    bool cut;
    // Part of the message of a refused name; left empty where the name is taken, and not looked at
    // there.
    std::string error;
  } cases[] = {
      {"logo", "LOGO            ", false, ""},
      {"  club 2026", "  CLUB 2026     ", false, ""},
      {"a name of twenty chars", "A NAME OF TWENTY", true, ""},
      {"exactly sixteen!", "EXACTLY SIXTEEN!", false, ""},
      {"caf\xC3\xA9 \xC3\xB1o\xC3\xB1o", "CAF\x90 \xA5O\xA5O       ", false, ""},  // café ñoño
      // The same typed as letters and combining marks (as macOS names files).
      {"cafe\xCC\x81 n\xCC\x83on\xCC\x83o", "CAF\x90 \xA5O\xA5O       ", false, ""},
      {"\xC3\xA0 la \xC2\xBD", "\x85 LA \xAB          ", false, ""},  // à has no capital there
      {"\xE2\x82\xAC"
       "uro",
       "", false, "\"\xE2\x82\xAC\" is not in code page 437"},
      {"\xE2\x98\xBA", "", false, "\"\xE2\x98\xBA\" is not in code page 437"},
      {"bad \xFF byte", "", false, "not valid UTF-8"},
      {"cut \xC3", "", false, "not valid UTF-8"},
      {"tab\there", "", false, "cannot hold control characters"},
      {"   ", "", false, "the picture name is empty"},
      {"", "", false, "the picture name is empty"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto name = printing::MakePictureName(c.given, error);
    if (c.stored.empty()) {
      EXPECT_FALSE(name) << c.given;
      EXPECT_NE(error.find(c.error), std::string::npos) << c.given << ": " << error;
      continue;
    }
    ASSERT_TRUE(name) << c.given << ": " << error;
    EXPECT_EQ(name->bytes, c.stored) << c.given;
    EXPECT_EQ(name->cut, c.cut) << c.given;
  }
}

// Blanks and zero bytes at the end are dropped, while a control character inside the name becomes
// "?".
TEST(PictureNames, AreShownInUtf8WithoutTheirPadding) {
  EXPECT_EQ(printing::NameForDisplay("CAF\x90 \xA5O       "), "CAF\xC3\x89 \xC3\x91O");
  // The length is given because the name holds zero bytes, which would end a plain literal early:
  // 4 letters, the control byte, 2 zeros and 2 blanks make 9.
  EXPECT_EQ(printing::NameForDisplay(std::string("BELL\x07\x00\x00  ", 9)), "BELL?");
  EXPECT_EQ(printing::NameForDisplay("\xC9\xCD\xBB"),
            "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97");  // box corners
}

}  // namespace
