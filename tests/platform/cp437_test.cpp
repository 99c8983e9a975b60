/*
 * Pins down the mapping between code page 437 bytes and Unicode, first by sample glyphs and then
 * by a round trip, and after it the capitals and the ASCII substitutes. The capitals are tested
 * through both conversions, from a code point to its byte, to the capital's byte and back to a
 * code point. No state passes from one test to the next.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(Cp437Test, GlyphsOfTheScreen) {
  const std::pair<int, char32_t> cases[] = {
      {0, U' '},   {1, U'☺'},   {7, U'•'},   {13, U'♪'},  {27, U'←'},  {31, U'▼'},
      {'A', U'A'}, {127, U'⌂'}, {130, U'é'}, {176, U'░'}, {179, U'│'}, {196, U'─'},
      {201, U'╔'}, {219, U'█'}, {225, U'ß'}, {250, U'·'}, {254, U'■'}, {255, U'\u00A0'},
  };
  for (const auto& [byte, glyph] : cases) {
    SCOPED_TRACE("byte " + std::to_string(byte));
    EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(byte)), glyph);
  }
}

TEST(Cp437Test, EveryGlyphLeadsBackToItsByte) {
  // Starts at 1 because byte 0 and byte 32 both show a blank and the way back can name only one of
  // them.
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE("byte " + std::to_string(b));
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(b))), b);
  }
  EXPECT_EQ(UnicodeToCp437(U' '), 32) << "the blank belongs to the space, not to byte 0";
  EXPECT_EQ(UnicodeToCp437(U'€'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'\u4E00'), std::nullopt);
}

TEST(Cp437Test, CapitalsOfLettersThatHaveOne) {
  // A letter without a capital in the page, such as à or ÿ, must come back unchanged, and so must
  // σ, although Σ has a byte of its own.
  const std::pair<char32_t, char32_t> cases[] = {
      {U'a', U'A'}, {U'z', U'Z'}, {U'A', U'A'}, {U'1', U'1'}, {U'ü', U'Ü'},
      {U'é', U'É'}, {U'ä', U'Ä'}, {U'å', U'Å'}, {U'æ', U'Æ'}, {U'ç', U'Ç'},
      {U'ö', U'Ö'}, {U'ñ', U'Ñ'}, {U'Ü', U'Ü'}, {U'à', U'à'}, {U'â', U'â'},
      {U'ÿ', U'ÿ'}, {U'ß', U'ß'}, {U'σ', U'σ'}, {U'÷', U'÷'}, {U'─', U'─'},
  };
  for (const auto& [small, capital] : cases) {
    SCOPED_TRACE("U+" + std::to_string(static_cast<std::uint32_t>(small)));
    const std::optional<std::uint8_t> byte = UnicodeToCp437(small);
    // Has to stop the test here, because the next line dereferences the optional.
    ASSERT_TRUE(byte.has_value());
    EXPECT_EQ(Cp437ToUnicode(Cp437Upper(*byte)), capital);
  }
}

TEST(Cp437Test, AsciiStandIns) {
  const std::pair<int, char> cases[] = {
      {'a', 'a'}, {196, '-'}, {205, '-'}, {179, '|'}, {186, '|'}, {218, '+'}, {201, '+'},
      {197, '+'}, {176, '#'}, {178, '#'}, {219, '#'}, {250, '.'}, {130, 'e'}, {0, ' '},
  };
  for (const auto& [byte, ascii] : cases) {
    SCOPED_TRACE("byte " + std::to_string(byte));
    EXPECT_EQ(Cp437ToAscii(static_cast<std::uint8_t>(byte)), ascii);
  }
  // The samples leave most bytes out; this sweep holds each one to printable ASCII, 32 to 126,
  // control bytes and 127 included.
  for (int b = 0; b < 256; ++b) {
    const char c = Cp437ToAscii(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(c >= 32 && c < 127) << "byte " << b;
  }
}

}  // namespace
}  // namespace platform
