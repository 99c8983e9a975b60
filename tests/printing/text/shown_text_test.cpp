// Client text shown in messages: nothing that a terminal or cupsd acts on
// survives, what is printable stays readable, and a long value is cut at a
// character, never inside one.
#include "printing/text/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ShownText, ControlsAndMalformedBytesAreEscapedPrintableTextIsKept) {
  struct Case {
    std::string text, shown;
  } const cases[] = {
      {"avery-5160", "avery-5160"},
      {"a\nATTR: marker-names=x", "a\\nATTR: marker-names=x"},
      {"\x1b[31mRED\x1b[0m", "\\e[31mRED\\e[0m"},
      {"tab\tcr\rbell\a del\x7f", "tab\\tcr\\rbell\\x07 del\\x7f"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"back\\slash \"quote\"", "back\\\\slash \"quote\""},
      // Well-formed UTF-8 stays; the C1 control CSI (U+009B), a right-to-left
      // override (U+202E) and the line separator (U+2028) do not.
      {"Café Zürich", "Café Zürich"},
      {"\xc2\x9b"
       "31m",
       "\\xc2\\x9b31m"},
      {"\xe2\x80\xae"
       "txt",
       "\\xe2\\x80\\xaetxt"},
      {"\xe2\x80\xa8", "\\xe2\\x80\\xa8"},
      // Malformed: a lone continuation byte, an overlong "/" and newline, a
      // surrogate, a sequence cut short at the end.
      {"\x80", "\\x80"},
      {"\xc0\xaf\xc0\x8a", "\\xc0\\xaf\\xc0\\x8a"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"ok\xe2\x82", "ok\\xe2\\x82"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printing::EscapedText(c.text), c.shown) << testing::PrintToString(c.text);
  }
  // What a message may hold as it is: quotes and backslashes are shown.
  EXPECT_FALSE(printing::HoldsUnshownText("Café \\ \"x\""));
  EXPECT_TRUE(printing::HoldsUnshownText("a\nb"));
  EXPECT_TRUE(printing::HoldsUnshownText("\xc2\x9b"));
}

TEST(ShownText, AQuotedValueIsCutToItsFirstCharacters) {
  struct Case {
    std::string value;
    std::size_t characters;
    std::string quoted;
  } const cases[] = {
      {"A4", 64, "\"A4\""},
      {"say \"hi\"\\", 64, "\"say \\\"hi\\\"\\\\\""},
      {"", 64, "\"\""},
      {"abcdef", 6, "\"abcdef\""},
      {"abcdefg", 6, "\"abcdef\"..."},
      // Characters, not bytes: a two-byte letter counts once and is never
      // split; an escaped byte counts once.
      {"ééééé", 3, "\"ééé\"..."},
      {"\n\n\n\n", 2, "\"\\n\\n\"..."},
      {std::string(4096, 'x') + "\nSTATE: paused", 64, "\"" + std::string(64, 'x') + "\"..."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(printing::QuotedValue(c.value, c.characters), c.quoted)
        << testing::PrintToString(c.value);
}

}  // namespace
