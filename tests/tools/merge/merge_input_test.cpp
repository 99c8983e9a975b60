// Lists in, labels out: the job equals the application's label, worked out
// independently, once per address and count, inside one job.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "merge_fixture.h"

namespace merge_test {
namespace {

using testing_support::SameStream;

// Exit codes tell the cases apart all through these tests: 0 for a clean run, 1 when the job was
// printed with a warning, 2 when the input or the options are refused and no job is written.
class MergeInput : public MergeTest {};

TEST_F(MergeInput, EveryAddressIsTheApplicationsLabelRepeatedInsideOneJob) {
  dir.WriteFile("list.csv",
                "Ann Smith,1 High Street,Springfield\nBob Jones,2 Low Road,Shelbyville\n");
  // A count of 3 for two addresses gives 6 labels, in the order Ann, Ann, Ann, Bob, Bob, Bob. The
  // summary line counts addresses and labels apart, so it reads 2 and 6.
  const Outcome o = RunHere(Args({"--count", "3", dir / "list.csv"}));
  EXPECT_EQ(o.exit, 0) << o.err;
  EXPECT_TRUE(SameStream(Job(), ExpectedJob({{1, "Ann Smith", "1 High Street", "Springfield", 3},
                                             {1, "Bob Jones", "2 Low Road", "Shelbyville", 3}})));
  EXPECT_EQ(o.err, "tessivo-merge: 2 addresses, 6 labels, 0 warnings\n");
}

TEST_F(MergeInput, HeaderNamesTheColumnsInAnyCaseAndOrder) {
  struct Case {
    const char* what;
    std::string csv;
    std::vector<Label> labels;
  };
  // A first row that names no columns is already an address, while a recognised header only sets
  // the order. The semicolon case shows that the separator is found from the file. In the picture
  // and count case an empty cell falls back to picture 1 and count 1, so the three rows give 3, 1
  // and 1 labels. A line break inside quotes becomes one blank, because a label line cannot hold
  // it, and a doubled quote becomes a single one.
  const Case cases[] = {
      {"no header: the first three columns",
       "Ann,1 Elm St,Salem\nBob,,Lynn\n",
       {{1, "Ann", "1 Elm St", "Salem"}, {1, "Bob", "", "Lynn"}}},
      {"a header in another order and case",
       "CITY,Name,street\nSalem,Ann,1 Elm St\n",
       {{1, "Ann", "1 Elm St", "Salem"}}},
      {"blanks around the names",
       " city ; name ;Street\nSalem;Ann;1 Elm St\n",
       {{1, "Ann", "1 Elm St", "Salem"}}},
      {"count and picture columns; empty cells take the options",
       "picture,count,name,street,city\n2,3,Ann,1 Elm St,Salem\n,,Bob,2 Oak Rd,Lynn\n3,,Cy,3 Ash "
       "Ln,Troy\n",
       {{2, "Ann", "1 Elm St", "Salem", 3},
        {1, "Bob", "2 Oak Rd", "Lynn", 1},
        {3, "Cy", "3 Ash Ln", "Troy", 1}}},
      {"a short row lacks its last lines", "name,street,city\nAnn\n", {{1, "Ann", "", ""}}},
      {"empty rows are skipped",
       "\nname,street,city\n\n,,\n \t,, \nAnn,1 Elm St,Salem\n\n",
       {{1, "Ann", "1 Elm St", "Salem"}}},
      {"quoted fields, a line break and CRLF",
       "\"Smith, Ann\",\"1 Elm St\r\nFlat 2\",\"Sa\"\"lem\"\r\n",
       {{1, "Smith, Ann", "1 Elm St Flat 2", "Sa\"lem"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.WriteFile("list.csv", c.csv);
    const Outcome o = RunHere(Args({dir / "list.csv"}));
    // An exit of 0 also proves that none of these lists raised a warning, since a warning would
    // make it 1.
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_TRUE(SameStream(Job(), ExpectedJob(c.labels)));
  }
}

TEST_F(MergeInput, AHeaderThatDoesNotFitTheLabelIsAWarning) {
  struct Case {
    std::string csv;
    std::string warning;
    std::vector<Label> labels;
  };
  // One column left over is reported with its place: "name,street,city," takes 17 characters, so
  // "email" starts at 18. Several are gathered into one warning that names the line alone, as no
  // single column would fit. The labels are printed all the same, without the extra fields.
  const Case cases[] = {
      {"name,street,city,email\nAnn,1 Elm St,Salem,ann@example.com\n",
       "list.csv:1:18: warning: the column \"email\" is not printed (a label takes the name, the "
       "street and the city line)",
       {{1, "Ann", "1 Elm St", "Salem"}}},
      {"name,street,city,email,phone,notes\nAnn,1 Elm St,Salem,a@b.c,555,x\n",
       "list.csv:1: warning: 3 columns are not printed: \"email\", \"phone\", \"notes\" (a label "
       "takes the name, the street and the city line)",
       {{1, "Ann", "1 Elm St", "Salem"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.csv);
    dir.WriteFile("list.csv", c.csv);
    const Outcome o = RunHere(Args({dir / "list.csv"}));
    EXPECT_EQ(o.exit, 1);
    EXPECT_NE(o.err.find(c.warning), std::string::npos) << o.err;
    EXPECT_TRUE(SameStream(Job(), ExpectedJob(c.labels)));
  }
}

TEST_F(MergeInput, AFileNameIsShownNotObeyed) {
  // The file's own text reaches messages in code page 437's letters; its
  // name comes from the command line as it is, and is shown escaped.
  const Outcome o = RunHere(Args({dir / "a\x1b[2J\nb.csv"}));
  EXPECT_EQ(o.exit, 2);
  EXPECT_NE(o.err.find("/a\\x1B[2J\\x0Ab.csv: cannot be opened"), std::string::npos) << o.err;
  // The search is for the raw byte, which the escaped form \x1B does not contain.
  EXPECT_EQ(o.err.find('\x1b'), std::string::npos) << o.err;
}

TEST_F(MergeInput, BadRowsAreErrorsWithTheirPlaceAndNothingIsPrinted) {
  struct Case {
    std::string csv;
    std::string message;
  };
  // Places are line and column, both from 1 and with the header counted as a line. In the second
  // case "Ann,1 Elm St,Salem," takes 19 characters, so the count cell starts at 20. The third case
  // has a good row before the bad one: the whole list must be checked before the first label goes
  // out, or that row would already be printed. The last case points at the opening quote, not at
  // the end of the file where the search for its partner gave up.
  const Case cases[] = {
      {"name,street,city,Name\n", "list.csv:1:18: the header names the name column twice"},
      {"name,street,city,count\nAnn,1 Elm St,Salem,0\n",
       "list.csv:2:20: the count must be a number from 1 to 999, not \"0\""},
      {"name,street,city,count\nA,b,c,2\nAnn,1 Elm St,Salem,1000\n",
       "list.csv:3:20: the count must be a number from 1 to 999, not \"1000\""},
      {"count,name,street,city\ntwo,Ann,1 Elm St,Salem\n",
       "list.csv:2:1: the count must be a number from 1 to 999, not \"two\""},
      {"name,street,city,picture\nAnn,1 Elm St,Salem,4\n",
       "list.csv:2:20: the picture must be a number from 1 to 3, not \"4\""},
      {"Ann,\"1 Elm St,Salem\n",
       "list.csv:1:5: the quoted field that starts here has no closing quote"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.csv);
    dir.WriteFile("list.csv", c.csv);
    const Outcome o = RunHere(Args({dir / "list.csv"}));
    EXPECT_EQ(o.exit, 2);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("nothing printed"), std::string::npos) << o.err;
    EXPECT_FALSE(JobWritten());
  }
}

TEST_F(MergeInput, ThePictureComesFromTheLibraryOrIsAClearError) {
  dir.WriteFile("list.csv", "Ann,1 Elm St,Salem\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--library", dir / "LIB.SDR", "--picture", "4"},
       "picture 4 is not in " + (dir / "LIB.SDR") + ", which holds pictures 1 to 3"},
      {{"--library", dir / "LIB.SDR"},
       "list.csv:1: no picture for this address: give --picture N or fill its picture column"},
      {{"--library", dir / "NONE.SDR", "--picture", "1"}, "NONE.SDR: no such index file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args = c.args;
    // The options are spelled out here because each case varies the library or leaves the picture
    // out. The output and the list are the same for all of them.
    args.insert(args.end(), {"--output", dir / "job.prn", dir / "list.csv"});
    const Outcome o = RunHere(args);
    EXPECT_EQ(o.exit, 2);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_FALSE(JobWritten());
  }
}

TEST_F(MergeInput, APictureWithoutItsWholeRecordIsRefused) {
  // Three names, two and a half records.
  const std::string shp = testing_support::ShpBytes(pictures);
  dir.WriteFile("lib.shp", shp.substr(0, 2 * 577 + 300));
  dir.WriteFile("list.csv",
                "name,street,city,picture\nAnn,1 Elm St,Salem,2\nBob,2 Oak Rd,Lynn,3\n");
  const Outcome o = RunHere(Args({dir / "list.csv"}));
  EXPECT_EQ(o.exit, 2);
  EXPECT_NE(o.err.find("list.csv:3: picture 3 has no whole record in"), std::string::npos) << o.err;
  EXPECT_FALSE(JobWritten());
}

// Builds the 93 bytes of an address file: three lines, each a length byte followed by 30
// characters. The length is given apart from the text so that a test can make the two disagree.
std::string AddRecord(int nameLength, const std::string& name, int streetLength,
                      const std::string& street, int cityLength, const std::string& city) {
  const auto line = [](int length, std::string text) {
    // Pads a short text with blanks and cuts a long one, so the next line always starts 31 bytes
    // on.
    text.resize(30, ' ');
    return std::string(1, static_cast<char>(length)) + text;
  };
  return line(nameLength, name) + line(streetLength, street) + line(cityLength, city);
}

TEST_F(MergeInput, AddressFilesAreReadAsTheApplicationReadsThem) {
  // As the application saves them: length 30, padded with blanks.
  dir.WriteFile("HOME.ADD", AddRecord(30, "Ann Smith", 30, "1 High Street", 30, "Springfield"));
  // Lengths below 30 take that many characters; above 30 count as 30.
  dir.WriteFile("other.Add", AddRecord(3, "Bob Jones", 200, "2 Low Road", 5, "Lynn, MA 01901") +
                                 "bytes after the record");
  dir.WriteFile("list.csv", "Cy,3 Ash Ln,Troy\n");
  // The three files make one job in the order of the arguments, with the format taken from the
  // extension in any case.
  const Outcome o = RunHere(Args({dir / "HOME.ADD", dir / "list.csv", dir / "other.Add"}));
  EXPECT_EQ(o.exit, 0) << o.err;
  // Padding within the stated length is part of the text: length 30 keeps "Ann Smith" and 21
  // blanks. Length 3 cuts "Bob Jones" to "Bob", 200 is read as 30, and 5 leaves "Lynn,".
  EXPECT_TRUE(SameStream(
      Job(),
      ExpectedJob({{1, "Ann Smith" + std::string(21, ' '), "1 High Street" + std::string(17, ' '),
                    "Springfield" + std::string(19, ' ')},
                   {1, "Cy", "3 Ash Ln", "Troy"},
                   {1, "Bob", "2 Low Road" + std::string(20, ' '), "Lynn,"}})));
}

TEST_F(MergeInput, TheFormatOptionReadsAnyNameAsTheFormatGiven) {
  dir.WriteFile("home.txt", AddRecord(3, "Ann", 2, "St", 4, "Town"));
  Outcome o = RunHere(Args({"--format", "add", dir / "home.txt"}));
  EXPECT_EQ(o.exit, 0) << o.err;
  EXPECT_TRUE(SameStream(Job(), ExpectedJob({{1, "Ann", "St", "Town"}})));

  // One byte short of the 93 is enough to refuse the file, whereas extra bytes after the record
  // are accepted.
  dir.WriteFile("short.add", AddRecord(3, "Ann", 2, "St", 4, "Town").substr(0, 92));
  o = RunHere(Args({dir / "short.add"}));
  EXPECT_EQ(o.exit, 2);
  EXPECT_NE(o.err.find("short.add: not an address file: it holds 92 bytes"), std::string::npos)
      << o.err;
}

}  // namespace
}  // namespace merge_test
