// 8.3 names, the alias table of a directory and DOS wildcard matching.
#include "platform/dos/dos_names.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace platform {
namespace {

TEST(DosNames, ShortNamesAreRecognisedIgnoringCase) {
  struct Case {
    const char* host;
    bool isShort;
  };
  const Case cases[] = {
      {"ANIMALS.SDR", true},
      {"animals.sdr", true},
      {"Mixed.Add", true},
      {"README", true},
      {"A.B", true},
      {"12345678.123", true},
      {"$~1-!.{}", true},
      {"toolongname.txt", false},
      {"name.text", false},
      {"a.b.c", false},
      {".profile", false},
      {"name.", false},
      {"my file", false},
      {"a+b.txt", false},
      {"caf\xc3\xa9.txt", false},
      {"", false},
      {"x[1].txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(IsShortName(c.host), c.isShort);
  }
}

TEST(DosNames, NamesGivenByTheProgramAreCutAsDosCutsThem) {
  struct Case {
    const char* given;
    const char* normal;  // nullptr: refused
  };
  const Case cases[] = {
      {"home.add", "home.add"}, {"VERYLONGNAME.ADDRESS", "VERYLONG.ADD"},
      {"FOO.", "FOO"},          {"x", "x"},
      {"A.B.C", nullptr},       {".ADD", nullptr},
      {"A*B", nullptr},         {"A?.TXT", nullptr},
      {"A B.TXT", nullptr},     {"A|B", nullptr},
      {"A:B", nullptr},         {"caf\xc3\xa9", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const auto got = NormaliseDosName(c.given);
    if (c.normal == nullptr) {
      EXPECT_FALSE(got.has_value());
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, c.normal);
    }
  }
}

TEST(DosNames, WildcardsMatchFieldByField) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.*", "ANIMALS.SDR", true},
      {"*.*", "README", true},
      {"*.*", "..", true},
      {"*.*", ".", true},
      {"*.SDR", "ANIMALS.SDR", true},
      {"*.sdr", "ANIMALS.SDR", true},
      {"*.SDR", "ANIMALS.SHP", false},
      {"*.SDR", "SDR", false},
      {"*.SDR", "..", false},
      {"A?.TXT", "AB.TXT", true},
      {"A?.TXT", "A.TXT", true},
      {"A?.TXT", "ABC.TXT", false},
      {"*", "README", true},
      {"*", "README.TXT", false},
      {"AN*", "ANIMALS", true},
      {"AN*X.SDR", "ANIMALS.SDR", true},  // DOS ignores what follows "*" in a field
      {"ANIMALS.SDR", "animals.sdr", true},
      {"ANIMALS.SD", "ANIMALS.SDR", false},
      {"????????.???", "ABCDEFGH.IJK", true},
      {"*.", "README", true},
      {"*.", "README.TXT", false},
      {"", "README", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " vs " + c.name);
    EXPECT_EQ(MatchesDosPattern(c.pattern, c.name), c.matches);
  }
}

TEST(DosNames, AliasTableGivesEveryHostNameAUniqueDosName) {
  struct Case {
    const char* host;
    const char* dos;
  };
  const std::vector<Case> cases = {
      {"animals.sdr", "ANIMAL~1.SDR"},                   // lower case, twin of an exact name
      {"Mixed.Add", "MIXED.ADD"},                        // mixed case
      {"ANIMALS.SDR", "ANIMALS.SDR"},                    // exactly a DOS name: keeps it
      {"longfilename1.txt", "LONGFI~1.TXT"},             // long names share a stem
      {"LONGFI~2.TXT", "LONGFI~2.TXT"},                  // a real file named like an alias
      {"longfilename2.txt", "LONGFI~3.TXT"},             // skips the name that is taken
      {"my label file.address", "MYLABE~1.ADD"},         // blanks dropped, extension cut
      {"a+b=c.txt", "A_B_C~1.TXT"},                      // invalid characters
      {"caf\xc3\xa9 cr\xc3\xa8me.sdr", "CAF_CR~1.SDR"},  // non-ASCII: one "_" per character
      {".profile", "PROFIL~1"},                          // leading dot
      {"archive.tar.gz", "ARCHIV~1.GZ"},                 // extension after the last dot
      {"...", "_~1"},
  };
  std::vector<std::string> hosts;
  hosts.reserve(std::size(cases));
  for (const Case& c : cases) hosts.push_back(c.host);
  NameTable table;
  const auto got = AssignNames(table, hosts);
  std::unordered_set<std::string> seen;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].host);
    EXPECT_EQ(got[i], cases[i].dos);
    EXPECT_TRUE(seen.insert(got[i]).second) << "duplicate " << got[i];
    const std::string* host = HostNameOf(table, got[i]);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(*host, cases[i].host);
  }
  // Look-ups ignore case, aliases included.
  ASSERT_NE(HostNameOf(table, "longfi~3.txt"), nullptr);
  EXPECT_EQ(*HostNameOf(table, "longfi~3.txt"), "longfilename2.txt");
  EXPECT_EQ(HostNameOf(table, "LONGFI~4.TXT"), nullptr);
}

TEST(DosNames, AliasesStayStableAndRemovedNamesAreFreed) {
  NameTable table;
  AssignNames(table, {"README.TXT", "readme.txt", "long name one.txt"});
  // Read again in another order, with a new file: nothing moves.
  const auto again =
      AssignNames(table, {"new long name.txt", "long name one.txt", "readme.txt", "README.TXT"});
  EXPECT_EQ(again[0], "NEWLON~1.TXT");
  EXPECT_EQ(again[1], "LONGNA~1.TXT");
  EXPECT_EQ(again[2], "README~1.TXT");
  EXPECT_EQ(again[3], "README.TXT");
  // README.TXT is gone: its name is free for a new twin, the old alias stays.
  const auto later = AssignNames(table, {"readme.txt", "Readme.Txt"});
  EXPECT_EQ(later[0], "README~1.TXT");
  EXPECT_EQ(later[1], "README.TXT");
  EXPECT_EQ(HostNameOf(table, "NEWLON~1.TXT"), nullptr);
}

TEST(DosNames, AnAliasNeverTakesTheNameOfAFileListedAfterIt) {
  NameTable table;
  const auto got = AssignNames(table, {"long name.txt", "LONGNA~1.TXT", "abc.txt", "ABC.TXT"});
  EXPECT_EQ(got[0], "LONGNA~2.TXT");
  EXPECT_EQ(got[1], "LONGNA~1.TXT");
  // The name that is exactly a DOS name keeps it, though listed second.
  EXPECT_EQ(got[2], "ABC~1.TXT");
  EXPECT_EQ(got[3], "ABC.TXT");
}

TEST(DosNames, AnExactDosNameKeepsItInAnyOrderAndAtAnyTime) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> reads;  // the directory read after read
    std::vector<std::string> last;                // DOS names of the last read
  };
  const Case cases[] = {
      {"exact first", {{"CASE.SDR", "case.sdr"}}, {"CASE.SDR", "CASE~1.SDR"}},
      {"exact last", {{"case.sdr", "CASE.SDR"}}, {"CASE~1.SDR", "CASE.SDR"}},
      // Between twins that are neither exact the first listed keeps it.
      {"no exact twin", {{"Case.sdr", "case.sdr"}}, {"CASE.SDR", "CASE~1.SDR"}},
      // The exact name comes later: it takes its name from the other file.
      {"exact name made later",
       {{"case.sdr"}, {"case.sdr", "CASE.SDR"}},
       {"CASE~1.SDR", "CASE.SDR"}},
      // A real file named like an alias takes that alias over.
      {"file named as an alias",
       {{"long name.txt"}, {"LONGNA~1.TXT", "long name.txt"}},
       {"LONGNA~1.TXT", "LONGNA~2.TXT"}},
      // Names read again after one between them has gone keep theirs.
      {"a name gone from the middle",
       {{"a b.txt", "c d.txt", "e f.txt"}, {"a b.txt", "e f.txt"}},
       {"AB~1.TXT", "EF~1.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NameTable table;
    std::vector<std::string> got;
    for (const auto& read : c.reads) got = AssignNames(table, read);
    EXPECT_EQ(got, c.last);
    const std::vector<std::string>& hosts = c.reads.back();
    for (std::size_t i = 0; i < hosts.size(); ++i) {
      const std::string* host = HostNameOf(table, got[i]);
      ASSERT_NE(host, nullptr) << got[i];
      EXPECT_EQ(*host, hosts[i]);
    }
  }
}

TEST(DosNames, AliasNumbersGrowIntoTheStem) {
  NameTable table;
  std::vector<std::string> hosts;
  hosts.reserve(120);
  for (int i = 0; i < 120; ++i) hosts.push_back("picture library " + std::to_string(i) + ".sdr");
  const auto got = AssignNames(table, hosts);
  EXPECT_EQ(got[0], "PICTUR~1.SDR");
  EXPECT_EQ(got[8], "PICTUR~9.SDR");
  EXPECT_EQ(got[9], "PICTU~10.SDR");
  EXPECT_EQ(got[99], "PICT~100.SDR");
  EXPECT_EQ(std::unordered_set<std::string>(got.begin(), got.end()).size(), got.size());
}

}  // namespace
}  // namespace platform
