// The printer stream of a label worked out from the dot rows themselves,
// independently of the program's record layout and encoder, and the
// library files that hold such pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testing_support {

// A picture given as 52 rows of 88 characters, '#' printed.
using DotRows = std::vector<std::string>;

// Packs dot rows into a picture record (rows after the given ones blank).
std::vector<std::uint8_t> PackRecord(const DotRows& rows);
// A picture of its own for each number, so a wrong record shows.
DotRows TestPicture(int seed);
// A library of pictures: NAME.SDR with 16-byte names, NAME.SHP with records.
std::string SdrBytes(const std::vector<std::string>& names);
std::string ShpBytes(const std::vector<DotRows>& pictures);

// textLines: what stands beside bands 0..12 (empty: nothing, no CR).
std::string ExpectedLabel(const DotRows& dots, const std::vector<std::string>& textLines);

// Text lines of a label whose address is name, street, city (already
// prefixed with 8 blanks and cut to 30, as they go to the printer).
std::vector<std::string> AddressBeside(const std::string& name, const std::string& street,
                                       const std::string& city);

std::string ExpectedJob(const std::string& labels);

// Equal streams, or where they part, in hexadecimal (a whole label would
// bury the difference).
::testing::AssertionResult SameStream(const std::string& actual, const std::string& expected);

}  // namespace testing_support
