#include "printing/text/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EscapeControls, ControlsAndBrokenUtf8AreEscapedPrintableTextStays) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"", ""},
      {"LPT1.PRN |lp -d epson", "LPT1.PRN |lp -d epson"},
      {"M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x8F\xB7",
       "M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x8F\xB7"},
      {"--bad\x1b[31mRED", "--bad\\x1B[31mRED"},
      {"a\nb\r\t\x7f", "a\\x0Ab\\x0D\\x09\\x7F"},
      {std::string_view("a\0b", 3), "a\\x00b"},
      {"C:\\LABELS", "C:\\\\LABELS"},  // so that "\x1B" typed is told from an escape
      {"\xC2\x9B"
       "2J",
       "\\xC2\\x9B2J"},  // C1 CSI as UTF-8
      {"\x9B"
       "2J",
       "\\x9B2J"},                                   // and as the lone byte an 8-bit terminal obeys
      {"\xC3", "\\xC3"},                             // cut off
      {"\xC0\xAF", "\\xC0\\xAF"},                    // overlong "/"
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // above U+10FFFF
      {"\xE2\x82"
       "x",
       "\\xE2\\x82x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(printing::EscapeControls(c.in), c.out) << c.in;
  }
}

// Messages show text as it is unless it would act on the reader; a value
// they quote is cut at a character, never inside one.
TEST(ShownText, TextIsEscapedOnlyWhenItHoldsControls) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"C:\\LABELS\\HOME.ADD: \"x\"", "C:\\LABELS\\HOME.ADD: \"x\""},
      {"Caf\xC3\xA9", "Caf\xC3\xA9"},
      {"C:\\a\nb", "C:\\\\a\\x0Ab"},
      {"\xC2\x9B"
       "2J",
       "\\xC2\\x9B2J"},
      {"\xFF", "\\xFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(printing::ShownText(c.in), c.out) << c.in;
    EXPECT_EQ(printing::HoldsControls(c.in), c.in != c.out) << c.in;
  }
}

TEST(ShownText, AQuotedValueIsCutToItsFirstCharacters) {
  const struct {
    std::string value;
    std::size_t characters;
    std::string quoted;
  } cases[] = {
      {"A4", 64, "\"A4\""},
      {"say \"hi\"\\", 64, "\"say \\\"hi\\\"\\\\\""},
      {"", 64, "\"\""},
      {"abcdef", 6, "\"abcdef\""},
      {"abcdefg", 6, "\"abcdef\"..."},
      // Characters, not bytes: a two-byte letter counts once and is never
      // split, nor is a control's escape.
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3, "\"\xC3\xA9\xC3\xA9\xC3\xA9\"..."},
      {"\n\n\n\n", 2, "\"\\x0A\\x0A\"..."},
      {"\xFF\xFE\xFD", 2, "\"\\xFF\\xFE\"..."},
      {std::string(4096, 'x') + "\nSTATE: paused", 64, "\"" + std::string(64, 'x') + "\"..."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(printing::QuotedValue(c.value, c.characters), c.quoted)
        << testing::PrintToString(c.value);
}

}  // namespace
