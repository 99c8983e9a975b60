// Code page 437 glyphs and their Unicode equivalents.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// The glyph of every byte, graphic forms for 0..31 and 127 included.
char32_t Cp437ToUnicode(std::uint8_t ch);
// The byte whose glyph is cp, if code page 437 has it.
std::optional<std::uint8_t> UnicodeToCp437(char32_t cp);
// The capital of a letter: a to z, and the accented Latin letters whose
// capital code page 437 also holds (ü Ü, é É, ä Ä, å Å, æ Æ, ç Ç, ö Ö, ñ Ñ).
// Every other byte, accented letters without a capital here included, is
// returned as it is.
std::uint8_t Cp437Upper(std::uint8_t ch);
// A plain ASCII stand-in for terminals without UTF-8.
char Cp437ToAscii(std::uint8_t ch);

}  // namespace platform
