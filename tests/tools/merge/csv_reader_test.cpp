// The CSV reader over the decoder: records and fields as spreadsheets and
// address books write them, and where a broken file breaks.
#include "tools/merge/csv_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/merge/text_decoder.h"

namespace {

using merge::CsvReader;
using merge::TextDecoder;
using Rows = std::vector<std::vector<std::u32string>>;

// What one run over an input leaves: the records read before the end or the error, so rows may be
// filled although error is set. error stays empty when the reader reached the end, and errorAt
// counts only beside an error.
struct Parsed {
  Rows rows;
  std::vector<int> lines;  // where each record starts
  std::string error;
  merge::Position errorAt;
  char32_t separator = 0;
};

// The bytes through a real file descriptor, as the program reads them.
Parsed Parse(const std::string& bytes, char32_t separator = 0,
             const std::string& encoding = "UTF-8") {
  std::FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  // The decoder reads the descriptor and not the FILE, so the bytes must leave the stdio buffer
  // first and the file offset must go back to 0; otherwise it would find nothing to read.
  std::fflush(f);
  std::rewind(f);
  Parsed p;
  std::string error;
  auto decoder = TextDecoder::Open(fileno(f), encoding, error);
  EXPECT_TRUE(decoder) << error;
  CsvReader reader(*decoder, separator);
  merge::Record r;
  CsvReader::Status s;
  // The same Record is handed in each time, so its texts are copied out before the next call. The
  // loop stops at the end of input and at an error alike; the status left in s tells them apart.
  while ((s = reader.Next(r)) == CsvReader::Status::Record) {
    std::vector<std::u32string> fields;
    for (const merge::Field& field : r.fields) fields.push_back(field.text);
    p.rows.push_back(fields);
    p.lines.push_back(r.line);
  }
  if (s == CsvReader::Status::Error) {
    p.error = reader.error();
    p.errorAt = reader.errorAt();
  }
  p.separator = reader.separator();
  // Closing the file closes the descriptor the decoder reads, so this waits until the reader is
  // done.
  std::fclose(f);
  return p;
}

struct RecordCase {
  const char* what;
  std::string input;
  char32_t separator;  // 0: found from the first line
  Rows expected;
};

TEST(CsvReader, ReadsRecordsAsSpreadsheetsWriteThem) {
  // How the separator is found: "a,b;c" has one of each, and the comma wins. In "a,b,c;d",
  // "e,f;g", "h;i" the commas per row are 2, 1, 0 but the semicolons 1, 1, 1, so the semicolon is
  // taken. Separators and line breaks inside quotes do not count. An empty line yields one empty
  // field, yet an empty input yields no record.
  const RecordCase cases[] = {
      {"plain, LF", "a,b,c\nd,e,f\n", 0, {{U"a", U"b", U"c"}, {U"d", U"e", U"f"}}},
      {"CRLF and no line end at the end", "a,b\r\nc,d", 0, {{U"a", U"b"}, {U"c", U"d"}}},
      {"a lone CR ends a record too", "a\rb\r", 0, {{U"a"}, {U"b"}}},
      {"quoted separator", "\"Smith, Ann\",x\n", 0, {{U"Smith, Ann", U"x"}}},
      {"doubled quotes", "\"say \"\"hi\"\"\",\"\"\"\"\n", 0, {{U"say \"hi\"", U"\""}}},
      {"line breaks inside quotes become one LF",
       "\"1 Elm St\r\nFlat 2\",\"a\nb\",\"c\rd\"\n",
       0,
       {{U"1 Elm St\nFlat 2", U"a\nb", U"c\nd"}}},
      {"empty quoted field and empty fields", "\"\",,x,\n", 0, {{U"", U"", U"x", U""}}},
      {"an empty line is a record of one empty field", "a\n\nb\n", 0, {{U"a"}, {U""}, {U"b"}}},
      {"a quote inside an unquoted field stays",
       "Bob \"Bobby\" Lee,x\n",
       0,
       {{U"Bob \"Bobby\" Lee", U"x"}}},
      {"UTF-8 byte order mark is dropped", "\xEF\xBB\xBFname,city\n", 0, {{U"name", U"city"}}},
      {"a mark later is text",
       "a,\xEF\xBB\xBF"
       "b\n",
       0,
       {{U"a", U"\uFEFFb"}}},
      {"semicolons found from the first line",
       "Müller;Hauptstr. 1, Hof;Köln\n",
       0,
       {{U"Müller", U"Hauptstr. 1, Hof", U"Köln"}}},
      {"commas win a tie", "a,b;c\n", 0, {{U"a", U"b;c"}}},
      {"tabs, with commas inside fields",
       "Name\tStreet\tCity\nSmith, Ann\t1 Elm St, Flat 2\tSalem\n",
       0,
       {{U"Name", U"Street", U"City"}, {U"Smith, Ann", U"1 Elm St, Flat 2", U"Salem"}}},
      {"the separator every row holds alike, not the one the first row holds most",
       "a,b,c;d\ne,f;g\nh;i\n",
       0,
       {{U"a,b,c", U"d"}, {U"e,f", U"g"}, {U"h", U"i"}}},
      {"a line break inside quotes is no new row",
       "\"a;b\nc;d\",x\ny,z\n",
       0,
       {{U"a;b\nc;d", U"x"}, {U"y", U"z"}}},
      {"a quoted semicolon does not count", "\"x;y;z\",b\n", 0, {{U"x;y;z", U"b"}}},
      {"the given separator wins", "a,b;c\n", U';', {{U"a,b", U"c"}}},
      {"nothing at all", "", 0, {}},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Parsed p = Parse(c.input, c.separator);
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.rows, c.expected);
  }
}

TEST(CsvReader, RecordsStartOnTheLineTheirFirstFieldIsOn) {
  const Parsed p = Parse("a\n\"b\nc\nd\",e\r\nf\n");
  ASSERT_EQ(p.rows.size(), 3u);
  EXPECT_EQ(p.lines, (std::vector<int>{1, 2, 5}));
}

TEST(CsvReader, KeepsAtMostSoManyCharactersOfAFieldButCountsThemAll) {
  // Three times the limit: text stops at MaxFieldChars while length goes on counting, which lets a
  // caller tell that the field was cut. The rest is read past, so y still comes out as the second
  // field.
  const std::string huge(merge::MaxFieldChars * 3, 'x');
  std::FILE* f = std::tmpfile();
  const std::string bytes = huge + ",y\n";
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  std::string error;
  auto decoder = TextDecoder::Open(fileno(f), "UTF-8", error);
  CsvReader reader(*decoder, U',');
  merge::Record r;
  ASSERT_EQ(reader.Next(r), CsvReader::Status::Record);
  ASSERT_EQ(r.fields.size(), 2u);
  EXPECT_EQ(r.fields[0].text.size(), merge::MaxFieldChars);
  EXPECT_EQ(r.fields[0].length, huge.size());
  EXPECT_EQ(r.fields[1].text, U"y");
  std::fclose(f);
}

TEST(CsvReader, CharactersSplitBetweenReadsStayWhole) {
  // 2- and 3-byte characters fall on every byte of the read boundaries.
  std::string bytes;
  const int rows = 30000;
  for (int i = 0; i < rows; ++i) bytes += "\xC3\xA4\xE2\x82\xAC,x\n";
  const Parsed p = Parse(bytes);
  EXPECT_EQ(p.error, "");
  ASSERT_EQ(p.rows.size(), static_cast<std::size_t>(rows));
  // ASSERT stops at the first wrong row instead of reporting thousands.
  for (const auto& row : p.rows) ASSERT_EQ(row, (std::vector<std::u32string>{U"ä€", U"x"}));
  EXPECT_EQ(p.lines.back(), rows);
}

struct ErrorCase {
  const char* what;
  std::string input;
  std::string error;
  int line, column;
};

TEST(CsvReader, BrokenFilesAreRefusedWithThePlaceTheyBreak) {
  const ErrorCase cases[] = {
      {"no closing quote: where the field opens", "a,b\nc,\"open\nstill open\n",
       "the quoted field that starts here has no closing quote", 2, 3},
      {"text after a closing quote", "\"Smith\" Jr,b\n",
       "a quote inside a quoted field must be doubled", 1, 8},
      {"bytes that are no UTF-8", "ok,fine\nBr\xFCnn,x\n", "these bytes are not text in UTF-8", 2,
       3},
      {"a character cut off at the end", "abc,\xC3", "these bytes are not text in UTF-8", 1, 5},
      {"a NUL byte", std::string("ok,fine\nab\0c,x\n", 14),
       "a NUL byte, which no text holds: this is not a text file, or it is UTF-16 without its "
       "byte order mark (--encoding UTF-16LE reads that)",
       2, 3},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Parsed p = Parse(c.input);
    EXPECT_EQ(p.error, c.error);
    EXPECT_EQ(p.errorAt.line, c.line);
    EXPECT_EQ(p.errorAt.column, c.column);
  }
}

// The text as UTF-16 in the byte order given, after its byte order mark.
std::string Utf16(std::u16string_view text, bool little) {
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t c : text) {
    // U+20AC has AC as its low byte and 20 as its high: little-endian gives AC 20, big-endian 20
    // AC. ASCII gives a zero byte, which the std::string keeps, and Parse writes by size and not
    // up to a NUL.
    const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    out += little ? lo : hi;
    out += little ? hi : lo;
  }
  return out;
}

TEST(CsvReader, WithoutAnEncodingReadsUtf8OrTheUtf16ItsByteOrderMarkSays) {
  struct Case {
    const char* what;
    std::string bytes;
    Rows rows;
  };
  // A lone byte is shorter than a byte order mark and must still come out as text.
  const Case cases[] = {
      {"UTF-16 LE",
       Utf16(u"Stra\u00DFe\tOrt\r\nM\u00FCller\tK\u00F6ln\r\n", true),
       {{U"Straße", U"Ort"}, {U"Müller", U"Köln"}}},
      {"UTF-16 BE", Utf16(u"\u20AC,x\n", false), {{U"€", U"x"}}},
      {"UTF-8 with its mark", "\xEF\xBB\xBF\xC3\xA4,x\n", {{U"ä", U"x"}}},
      {"UTF-8", "\xC3\xA4,x\n", {{U"ä", U"x"}}},
      {"one byte only", "a", {{U"a"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No encoding is named, where Parse would otherwise say UTF-8, so the decoder has to choose by
    // the mark.
    const Parsed p = Parse(c.bytes, 0, "");
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.rows, c.rows);
  }
  // Bytes of Windows-1252 read as UTF-8 get the advice that suits them.
  const Parsed p = Parse("Jos\xE9,x\n", 0, "");
  // This advice goes with an encoding that was not named; when UTF-8 is asked for, as in the test
  // of broken files, the message is the shorter one.
  EXPECT_EQ(p.error,
            "these bytes are not UTF-8, which is read when no --encoding is given; a list saved on "
            "Windows is most often --encoding windows-1252");
  EXPECT_EQ(p.errorAt.column, 4);
}

TEST(CsvReader, DecodesTheEncodingItIsGiven) {
  // é is E9 in Latin-1 and 82 in code page 437.
  EXPECT_EQ(Parse("Ren\xE9,x\n", 0, "latin1").rows, (Rows{{U"René", U"x"}}));
  EXPECT_EQ(Parse("Ren\x82,x\n", 0, "cp437").rows, (Rows{{U"René", U"x"}}));
  std::string error;
  // An unknown name already fails in Open, which makes no decoder and puts the name in the
  // message.
  EXPECT_FALSE(TextDecoder::Open(0, "no-such-encoding", error));
  EXPECT_NE(error.find("no-such-encoding"), std::string::npos);
}

}  // namespace
