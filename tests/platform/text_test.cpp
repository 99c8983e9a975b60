/*
 * Checks the conversions between text and numbers, padding to a width, and the search for a
 * character's last position. Most cases sit in tables, with the input and the expected result side
 * by side.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(TextToIntTest, Table) {
  // Results wrap to 16 bits: 70000 - 65536 = 4464, and $12345 keeps 0x2345. Blanks may lead but
  // not trail. Malformed text gives 0, which a caller cannot tell from a real "0".
  const std::pair<std::string, std::int16_t> cases[] = {
      {"0", 0},         {"123", 123},      {"  42", 42},       {"-7", -7},
      {"+7", 7},        {"$1F", 31},       {"$ff", 255},       {"-$10", -16},
      {"32767", 32767}, {"32768", -32768}, {"65535", -1},      {"65536", 0},
      {"70000", 4464},  {"$FFFF", -1},     {"$12345", 0x2345}, {"99999999999", -6145},
      {"", 0},          {"   ", 0},        {"-", 0},           {"$", 0},
      {"12a", 0},       {"12 ", 0},        {"1 2", 0},         {"$G", 0},
      {"0x10", 0},      {"--1", 0},        {"1f", 0},
  };
  for (const auto& [text, value] : cases) {
    SCOPED_TRACE("\"" + text + "\"");
    EXPECT_EQ(TextToInt(text), value);
  }
}

TEST(AlignTest, Table) {
  struct Case {
    std::string text;
    int width;
    std::string left, right, centre;
  };
  // When the spare room is odd, centring puts the extra fill on the right: "abc" in 6 gets one
  // before and two after. Text that is too long keeps its first characters, even when aligned
  // right.
  const Case cases[] = {
      {"ab", 6, "ab....", "....ab", "..ab.."},
      {"abc", 6, "abc...", "...abc", ".abc.."},
      {"abcdef", 6, "abcdef", "abcdef", "abcdef"},
      {"abcdefgh", 6, "abcdef", "abcdef", "abcdef"},
      {"", 3, "...", "...", "..."},
      {"abc", 0, "", "", ""},
      {"abc", -2, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\" in " + std::to_string(c.width));
    EXPECT_EQ(AlignLeft(c.text, c.width, '.'), c.left);
    EXPECT_EQ(AlignRight(c.text, c.width, '.'), c.right);
    EXPECT_EQ(AlignCentre(c.text, c.width, '.'), c.centre);
  }
}

TEST(TextTest, CentreInAnEightyColumnPromptLine) {
  const std::string line = AlignCentre("Bad Entry", 80, ' ');
  ASSERT_EQ(line.size(), 80u);
  EXPECT_EQ(line.find('B'), 35u);  // (80 - 9) div 2 + 1, 1-based
}

TEST(TextTest, IntToTextAndLastPosOf) {
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(-1234), "-1234");
  // There is no 16-bit wrap in this direction.
  EXPECT_EQ(IntToText(70000), "70000");
  // Positions count from 1, which leaves 0 free to mean not found.
  EXPECT_EQ(LastPosOf('\\', "C:\\DIR\\FILE"), 7);
  EXPECT_EQ(LastPosOf('.', "NAME"), 0);
  EXPECT_EQ(LastPosOf('a', "a"), 1);
}

}  // namespace
}  // namespace platform
