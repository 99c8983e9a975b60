// The printer stream of a label worked out from the dot rows themselves,
// independently of the program's record layout and encoder.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app_fixture.h"

namespace app_test {

// textLines: what stands beside bands 0..12 (empty: nothing, no CR).
inline std::string ExpectedLabel(const DotRows& dots, const std::vector<std::string>& textLines) {
  std::string out;
  for (int band = 0; band < 13; ++band) {
    const std::string& text = textLines[static_cast<std::size_t>(band)];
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

// Text lines of a label whose address is name, street, city (already
// prefixed with 8 blanks and cut to 30, as they go to the printer).
inline std::vector<std::string> AddressBeside(const std::string& name, const std::string& street,
                                              const std::string& city) {
  std::vector<std::string> lines(13);
  lines[2] = ("        " + name).substr(0, 30);
  lines[6] = ("        " + street).substr(0, 30);
  lines[10] = ("        " + city).substr(0, 30);
  return lines;
}

inline std::string ExpectedJob(const std::string& labels) {
  return "\x1B"
         "A"
         "\x04" +
         labels +
         "\x1B"
         "2";
}

// Equal streams, or where they part, in hexadecimal (a whole label would
// bury the difference).
inline ::testing::AssertionResult SameStream(const std::string& actual,
                                             const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  const auto hex = [at](const std::string& s) {
    std::string out;
    char buf[4];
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

}  // namespace app_test
