// Never a wrong label called success: a first row that cannot be placed
// refuses the list, rows with nothing to print are counted, errors are
// never hidden by warnings; and the lines the user writes with --line1..3.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "merge_fixture.h"

namespace merge_test {
namespace {

using testing_support::SameStream;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class MergeHeader : public MergeTest {};

// Three ways for a first row to be in doubt: it has 4 columns where an address has 3; it has
// three, but "Phone" is a known column name; or its names are known, but none is for a street or a
// city. Each must end with exit code 2 and no job, for otherwise the header would be printed as a
// label or the columns put on the wrong lines.
TEST_F(MergeHeader, AFirstRowThatIsNoKnownHeaderRefusesTheListNamingItsColumns) {
  struct Case {
    const char* what;
    std::string csv;
    std::string message;
  };
  const Case cases[] = {
      {"more than three columns",
       "Member;Where;Town and postcode;Joined\nAnn;1 Elm St;Salem;1999\n",
       "list.csv:1: the first row is no header this program knows, but it has 4 columns, where an "
       "address has 3: its columns are \"Member\", \"Where\", \"Town and postcode\", \"Joined\"; "
       "say which columns each label line takes with --line1, --line2 and --line3 (for instance "
       "--line1 '{Member}'), or give --no-header when the first row is an address\n"},
      {"a cell that reads as a column's name",
       "Contact,Phone,E-mail\nAnn,555 0100,ann@example.com\n",
       "list.csv:1: the first row is no header this program knows, but its \"Phone\" reads as the "
       "name of a column: its columns are \"Contact\", \"Phone\", \"E-mail\";"},
      {"names but no address", "First Name,Last Name\nAnn,Smith\n",
       "its \"First Name\" reads as the name of a column"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this a job from an earlier case would make the check for no job fail for the wrong
    // reason.
    std::filesystem::remove(dir / "job.prn");
    dir.WriteFile("list.csv", c.csv);
    const Outcome o = RunHere(Args({dir / "list.csv"}));
    EXPECT_EQ(o.exit, 2);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("tessivo-merge: nothing printed: 1 error, 0 warnings\n"),
              std::string::npos)
        << o.err;
    EXPECT_FALSE(JobWritten());
  }
  // Told that the first row is an address, the first three columns print.
  dir.WriteFile("list.csv", "Ann,1 Elm St,Salem,member since 1999\nBob,2 Oak Rd,Lynn,\n");
  // The fourth column is dropped without a warning here, so the exit code is 0 and not 1.
  const Outcome o = RunHere(Args({"--no-header", dir / "list.csv"}));
  EXPECT_EQ(o.exit, 0) << o.err;
  EXPECT_TRUE(SameStream(
      Job(), ExpectedJob({{1, "Ann", "1 Elm St", "Salem"}, {1, "Bob", "2 Oak Rd", "Lynn"}})));
}

TEST_F(MergeHeader, RowsWithNothingToPrintAreSkippedAndCounted) {
  // The last row holds blanks in its street and name cells, which count as empty: it is skipped
  // like the row before it, and the two make the 2 contacts in the summary.
  dir.WriteFile("list.csv",
                "First Name,Last Name,Street,City,Phone\n"
                "Ann,Smith,1 Elm St,Salem,\n"
                ",,,,555 0100\n"
                ", ,  ,,555 0101\n");
  const Outcome o = RunHere(Args({dir / "list.csv"}));
  EXPECT_EQ(o.exit, 1) << o.err;  // the phone column is not printed
  EXPECT_TRUE(SameStream(Job(), ExpectedJob({{1, "Ann Smith", "1 Elm St", "Salem"}})));
  EXPECT_NE(o.err.find("tessivo-merge: 1 address, 1 label, 2 contacts with nothing to print "
                       "skipped, 1 warning\n"),
            std::string::npos)
      << o.err;

  // When the only contact has nothing to print, the skip is no longer a remark beside a printed
  // job but an error with exit code 2.
  dir.WriteFile("list.csv", "First Name,Street,City,Phone\n,,,555 0100\n");
  const Outcome none = RunHere(Args({dir / "list.csv"}));
  EXPECT_EQ(none.exit, 2);
  EXPECT_NE(none.err.find("the input holds no addresses (empty rows are skipped), 1 contact with "
                          "nothing to print skipped\n"),
            std::string::npos)
      << none.err;
}

TEST_F(MergeHeader, ErrorsAreShownHoweverManyWarningsCameFirst) {
  // Sixty rows too long for the label, then a count that refuses the list.
  std::string csv = "name,street,city,count\n";
  for (int i = 0; i < 60; ++i) csv += "Ann,1 Elm Street in the old town of Salem,Salem,1\n";
  csv += "Bob,2 Oak Rd,Lynn,many\n";
  dir.WriteFile("list.csv", csv);
  const Outcome o = RunHere(Args({dir / "list.csv"}));
  EXPECT_EQ(o.exit, 2);
  EXPECT_NE(o.err.find("list.csv:62:19: the count must be a number from 1 to 999, not \"many\""),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.err.find("tessivo-merge: more warnings are counted but not shown\n"),
            std::string::npos);
  // Of the 60 warnings 50 are shown. The total still counts them all, and the error, which comes
  // after the limit is reached, must be shown all the same.
  EXPECT_NE(o.err.find("tessivo-merge: nothing printed: 1 error, 60 warnings (10 not shown)\n"),
            std::string::npos)
      << o.err;
}

// The second row is mostly empty, so each template is also tried with fields that have nothing to
// give: "{Anrede} {Name 1} {Name 2}" must come out as "Öko GmbH" with no blanks in front, and
// "{7}, {8}" as an empty line without its comma. The template {strasse hausnr} finds "Strasse
// Hausnr", so case does not matter in column names.
TEST_F(MergeHeader, LinesWrittenWithColumnFieldsTakeAnyLayout) {
  const std::string csv =
      "Kundennr;Anrede;Name 1;Name 2;Strasse Hausnr;Home Postal Code;Home City;Land\n"
      "17;Herr;Jürgen;Müller;Hauptstraße 5;80331;München;Deutschland\n"
      "18;;;Öko GmbH;;50667;;\n";
  struct Case {
    std::vector<std::string> options;
    std::vector<Label> labels;
    int exit = 0;
  };
  // Expected text is given directly in code page 437. The string after \xE1 is split because the
  // "e" that follows is a hexadecimal digit and would be read as part of the escape. In "{{{1}}}"
  // the doubled braces stand for themselves and the inner pair is the field, hence "{17}".
  const Case cases[] = {
      {{"--line1", "{Anrede} {Name 1} {Name 2}", "--line2", "{strasse hausnr}", "--line3",
        "{Home Postal Code} {Home City}"},
       {{1, "Herr J\x81rgen M\x81ller",
         "Hauptstra\xE1"
         "e 5",
         "80331 M\x81nchen"},
        {1, "\x99ko GmbH", "", "50667"}}},
      // Columns by number; signs left at an end by an empty field go.
      {{"--line1", "Nr. {1}: {4}", "--line3", "{7}, {8}"},
       {{1, "Nr. 17: M\x81ller", "", "M\x81nchen, Deutschland"},
        {1, "Nr. 18: \x99ko GmbH", "", ""}}},
      // A line without a template is made from the columns the header names,
      // here only the city line's: the country left off is said.
      {{"--line1", "{{{1}}}", "--line2", "{Anrede}"},
       {{1, "{17}", "Herr", "80331 M\x81nchen"}, {1, "{18}", "", "50667"}},
       1},
  };
  for (const Case& c : cases) {
    // The second option is the --line1 template, which differs from case to case.
    SCOPED_TRACE(c.options[1]);
    std::filesystem::remove(dir / "job.prn");
    dir.WriteFile("kunden.csv", csv);
    std::vector<std::string> args = Args({});
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(dir / "kunden.csv");
    const Outcome o = RunHere(args);
    EXPECT_EQ(o.exit, c.exit) << o.err;
    EXPECT_TRUE(SameStream(Job(), ExpectedJob(c.labels)));
  }
}

// The first two templates are well formed and fail only against the list: one names a column the
// header lacks, the other uses a name where --no-header leaves nothing but numbers. The other four
// are wrong in themselves, so their messages quote the option and not the file.
TEST_F(MergeHeader, ATemplateThatCannotBeFilledIsRefused) {
  dir.WriteFile("list.csv", "Name,Ort\nAnn,Salem\n");
  struct Case {
    std::vector<std::string> options;
    std::string message;
  };
  const Case cases[] = {
      {{"--line3", "{Home City}"},
       "list.csv:1: --line3 takes the column \"Home City\", which the header does not have: its "
       "columns are \"Name\", \"Ort\"\n"},
      {{"--no-header", "--line1", "{Name}"},
       "list.csv: --line1 takes the column \"Name\", but without a header (--no-header) columns "
       "have numbers only: {1}, {2}, ...\n"},
      {{"--line2", "{Street"}, "--line2 \"{Street\" has a { that opens a field without its }\n"},
      {{"--line2", "a}"}, "--line2 \"a}\" has a } that closes no field (}} is a brace)\n"},
      {{"--line1", "{ }"}, "--line1 \"{ }\" has an empty field {}\n"},
      {{"--line1", "{0}"}, "--line1 \"{0}\" has a field {0}: columns are counted from 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = Args({});
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(dir / "list.csv");
    const Outcome o = RunHere(args);
    EXPECT_EQ(o.exit, 2);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    // No removal is needed between the cases, as no run in this test may write a job.
    EXPECT_FALSE(JobWritten());
  }
}

// In each case the message must point at the place of the trouble and say what it is, and no job
// may be written.
TEST_F(MergeHeader, TextThatIsNoListGetsTheAdviceThatSuitsIt) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  };
  const Case cases[] = {
      {"Windows-1252 read as UTF-8", "Name,Street,City\r\nJos\xE9,1 Elm St,Salem\r\n",
       "list.csv:2:4: these bytes are not UTF-8, which is read when no --encoding is given; a list "
       "saved on Windows is most often --encoding windows-1252\n"},
      {"a NUL byte", std::string("Ann,1 Elm St,Sa\0lem\n", 20),
       "list.csv:1:16: a NUL byte, which no text holds: this is not a text file, or it is UTF-16 "
       "without its byte order mark (--encoding UTF-16LE reads that)\n"},
      {"a vCard cut off", "BEGIN:VCARD\nVERSION:3.0\nFN:Ann\n",
       "list.csv:1:1: the vCard that begins here has no END:VCARD\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.WriteFile("list.csv", c.bytes);
    const Outcome o = RunHere(Args({dir / "list.csv"}));
    EXPECT_EQ(o.exit, 2);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_FALSE(JobWritten());
  }
}

}  // namespace
}  // namespace merge_test
