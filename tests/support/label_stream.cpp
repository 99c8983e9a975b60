/*
 * Turns dot rows into library files and, separately, into the printer stream expected for them.
 * PackRecord and ShpBytes build the records, while ExpectedLabel reads the rows directly, so a
 * packing mistake can't cancel itself out. ExpectedJob wraps finished labels, and SameStream
 * compares the outcome.
 */
#include "support/label_stream.h"

namespace testing_support {

std::vector<std::uint8_t> PackRecord(const DotRows& rows) {
  std::vector<std::uint8_t> record(577, 0);
  record[0] = 0x0B;
  record[1] = 0x34;
  record[2] = 0x58;
  // Each row takes 11 bytes from offset 4, leftmost dot in the high bit: row 2, x 10 sets 0x20 in
  // byte 4 + 22 + 1 = 27. The record has room for 52 rows of 88.
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t x = 0; x < rows[r].size(); ++x) {
      if (rows[r][x] == '#')
        record[4 + r * 11 + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return record;
}

DotRows TestPicture(int seed) {
  DotRows rows(52, std::string(88, '.'));
  for (int r = 0; r < 52; ++r) {
    for (int x = 0; x < 88; ++x) {
      // The diagonal moves one column with each seed. With seed 0, row 0 has a dot in every third
      // column.
      if ((x * 7 + r * 13 + seed * 5) % (seed + 3) == 0 || x == (r + seed) % 88) {
        rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(x)] = '#';
      }
    }
  }
  return rows;
}

std::string SdrBytes(const std::vector<std::string>& names) {
  std::string out;
  // Names must fit in 16 characters; for a longer one the unsigned subtraction wraps and
  // std::string throws.
  for (const std::string& n : names) out += n + std::string(16 - n.size(), ' ');
  return out;
}

std::string ShpBytes(const std::vector<DotRows>& pictures) {
  std::string out;
  for (const DotRows& p : pictures) {
    const std::vector<std::uint8_t> record = PackRecord(p);
    out.append(record.begin(), record.end());
  }
  return out;
}

std::string ExpectedLabel(const DotRows& dots, const std::vector<std::string>& textLines) {
  std::string out;
  for (int band = 0; band < 13; ++band) {
    const std::string& text = textLines[static_cast<std::size_t>(band)];
    // The lone CR takes the head back to the left edge, so text and dots share a line.
    if (!text.empty()) out += text + "\r";
    out += std::string(
               "\x1B"
               "L"
               "\x58",
               3) +
           '\0';
    for (int x = 0; x < 88; ++x) {
      int column = 0;
      for (int k = 0; k < 4; ++k) {
        if (dots[static_cast<std::size_t>(4 * band + k)][static_cast<std::size_t>(x)] == '#') {
          // The band's top row is bit 8 and its bottom row bit 1; dots in both alone give 9.
          column += 8 >> k;
        }
      }
      out += static_cast<char>(column);
    }
    out += "\r\n";
  }
  for (int i = 0; i < 5; ++i) out += "\r\n";
  return out;
}

std::vector<std::string> AddressBeside(const std::string& name, const std::string& street,
                                       const std::string& city) {
  std::vector<std::string> lines(13);
  // Eight blanks leave room for 22 characters. An empty name still gives a non-empty line.
  lines[2] = ("        " + name).substr(0, 30);
  lines[6] = ("        " + street).substr(0, 30);
  lines[10] = ("        " + city).substr(0, 30);
  return lines;
}

std::string ExpectedJob(const std::string& labels) {
  // The literals are split because A and 2 are hex digits and would be read as part of \x1B.
  return "\x1B"
         "A"
         "\x04" +
         labels +
         "\x1B"
         "2";
}

::testing::AssertionResult SameStream(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  const auto hex = [at](const std::string& s) {
    std::string out;
    char buf[4];
    // If one stream is the beginning of the other, its own dump is empty.
    for (std::size_t i = at; i < s.size() && i < at + 16; ++i) {
      std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned char>(s[i]));
      out += buf;
    }
    return out;
  };
  return ::testing::AssertionFailure() << "streams of " << actual.size() << " and "
                                       << expected.size() << " bytes differ from byte " << at
                                       << ": " << hex(actual) << "| expected " << hex(expected);
}

}  // namespace testing_support
