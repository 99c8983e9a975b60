#include "printing/text/shown_text.h"

#include <gtest/gtest.h>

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

}  // namespace
