// Text on the label: code page 437, the position of a character it lacks,
// transliteration, and the 22 characters beside the picture of the 30 the
// form keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "merge_fixture.h"
#include "printing/text/cp437_text.h"

namespace merge_test {
namespace {

using testing_support::SameStream;

// Follows a label's text from a single character to a whole run of the merge tool. The Cp437 test
// drives the converter alone; the MergeText tests write list.csv into the fixture's folder, run
// the tool on it and check its exit status, its message and the job it leaves. Here exit 0 is a
// run with nothing to report, 1 a warning with the job still written, 2 a refusal.
class MergeText : public MergeTest {};

TEST(Cp437, ConvertsThroughIconvAndNamesWhatItLacks) {
  struct Case {
    char32_t c;
    bool transliterate;
    bool found;
    // The code page 437 bytes expected, empty where none are found; one character may give
    // several, as the euro sign gives EUR.
    std::string bytes;
  };
  const Case cases[] = {
      {U'A', false, true, "A"},    {U'é', false, true, "\x82"}, {U'ß', false, true, "\xE1"},
      {U'░', false, true, "\xB0"}, {U'ř', false, false, ""},    {U'ř', true, true, "r"},
      {U'€', true, true, "EUR"},   {U'😀', true, false, ""},     {U'\u2019', true, true, "'"},
      {U'Ł', true, true, "L"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.c));
    std::string error;
    auto converter = printing::Cp437Converter::Open(c.transliterate, error);
    ASSERT_TRUE(converter) << error;
    // The leading x shows that Append adds behind what is there and leaves the string alone when
    // it finds nothing.
    std::string out = "x";
    // Twice: the second answer comes from what the first one found.
    for (int round = 0; round < 2; ++round) {
      out.assign(1, 'x');
      EXPECT_EQ(converter->Append(c.c, out), c.found);
      EXPECT_EQ(out, "x" + c.bytes);
    }
  }
}

TEST_F(MergeText, ACharacterCodePage437LacksIsAnErrorAtItsLineAndColumn) {
  // Columns count characters, not bytes: Ł is the 13th character of its line but starts at the
  // 14th byte, since ß takes two bytes in UTF-8. ß has a place in the code page, so Ł is the first
  // to fail.
  dir.WriteFile("list.csv", "Ann,1 Elm St,Salem\nBo,Straße 5,Łódź\n");
  const Outcome o = RunHere(Args({dir / "list.csv"}));
  EXPECT_EQ(o.exit, 2);
  EXPECT_NE(o.err.find("list.csv:2:13: \"Ł\" (U+0141) in the city line has no letter in code page "
                       "437 (--transliterate prints the nearest letters)"),
            std::string::npos)
      << o.err;
  EXPECT_FALSE(JobWritten());
}

TEST_F(MergeText, TransliterationGivesTheNearestLettersAndKeepsTheOnesThere) {
  dir.WriteFile("list.csv", "Antonín Dvořák,Straße 5,Łódź €5\n");
  const Outcome o = RunHere(Args({"--transliterate", dir / "list.csv"}));
  EXPECT_EQ(o.exit, 0) << o.err;
  // ř, Ł, ź and € are replaced, while í, á, ß and ó keep their own bytes. The literals are split
  // because a hex escape takes in each hex digit after it: E1 followed by the letter e would be
  // read as one number.
  EXPECT_TRUE(SameStream(Job(), ExpectedJob({{1, "Anton\xA1n Dvor\xA0k",
                                              "Stra\xE1"
                                              "e 5",
                                              "L\xA2"
                                              "dz EUR5"}})));
  dir.WriteFile("list.csv", "Ann \xF0\x9F\x98\x80,1 Elm St,Salem\n");
  const Outcome none = RunHere(Args({"--transliterate", dir / "list.csv"}));
  EXPECT_EQ(none.exit, 2);
  EXPECT_NE(none.err.find("list.csv:1:5: \"😀\" (U+1F600) in the name line has no letter in code "
                          "page 437, nor any near it"),
            std::string::npos)
      << none.err;
}

TEST_F(MergeText, OtherEncodingsAreConvertedToo) {
  // The bytes are Latin-1, so é goes in as E9 and comes out as 82. The arguments name no
  // separator, yet the semicolons must part the fields.
  dir.WriteFile("list.csv",
                "Ren\xE9;M\xFCller Stra\xDF"
                "e;K\xF6ln\n");
  const Outcome o = RunHere(Args({"--encoding", "latin1", dir / "list.csv"}));
  EXPECT_EQ(o.exit, 0) << o.err;
  EXPECT_TRUE(SameStream(Job(), ExpectedJob({{1, "Ren\x82",
                                              "M\x81ller Stra\xE1"
                                              "e",
                                              "K\x94ln"}})));
  const Outcome bad = RunHere(Args({"--encoding", "klingon", dir / "list.csv"}));
  EXPECT_EQ(bad.exit, 2);
  EXPECT_NE(bad.err.find("unknown encoding \"klingon\""), std::string::npos) << bad.err;
}

TEST_F(MergeText, LinesBeyondTheTwentyTwoBesideThePictureAreWarnedOrRefused) {
  const std::string fits(22, 's');
  const std::string over = std::string(22, 's') + "X";
  const std::string long35 = "12345678901234567890123456789012345";
  struct Case {
    std::string street;
    bool strict;
    int exit;
    std::string message;  // empty: none
  };
  // The count picks the wording: up to 30 characters only the picture cuts the line, beyond 30 the
  // form cuts it too. Trailing blanks are not counted, so 30 letters and 4 blanks are reported as
  // 30, not 34.
  const Case cases[] = {
      {fits, false, 0, ""},
      {fits + "        ", false, 0, ""},  // blanks cut off lose nothing
      {over, false, 1,
       "list.csv:1: warning: the street line has 23 characters; 22 fit beside the picture, the "
       "rest is not printed"},
      {long35, false, 1,
       "list.csv:1: warning: the street line has 35 characters; the form keeps 30 and 22 of them "
       "are printed"},
      {std::string(30, 'a') + "    ", false, 1, "the street line has 30 characters; 22 fit beside"},
      {over, true, 2, "list.csv:1: the street line has 23 characters; 22 fit beside the picture\n"},
      {long35, true, 2, "list.csv:1: the street line has 35 characters\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.street + (c.strict ? " --strict" : ""));
    // A job left by the case before could pass for one written by a run that was refused.
    std::filesystem::remove(dir / "job.prn");
    dir.WriteFile("list.csv", "Ann,\"" + c.street + "\",Salem\n");
    const Outcome o =
        RunHere(c.strict ? Args({"--strict", dir / "list.csv"}) : Args({dir / "list.csv"}));
    EXPECT_EQ(o.exit, c.exit) << o.err;
    if (c.message.empty()) {
      EXPECT_EQ(o.err.find("street"), std::string::npos) << o.err;
    } else {
      EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    }
    if (c.exit == 2) {
      EXPECT_FALSE(JobWritten());
    } else {
      // The label carries what the form would have kept: 30 characters.
      EXPECT_TRUE(SameStream(Job(), ExpectedJob({{1, "Ann", c.street.substr(0, 30), "Salem"}})));
    }
  }
}

}  // namespace
}  // namespace merge_test
