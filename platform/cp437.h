// Code page 437 glyphs and their Unicode equivalents.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// The glyph of every byte, graphic forms for 0..31 and 127 included.
char32_t Cp437ToUnicode(std::uint8_t ch);
// The byte whose glyph is cp, if code page 437 has it.
std::optional<std::uint8_t> UnicodeToCp437(char32_t cp);
// A plain ASCII stand-in for terminals without UTF-8.
char Cp437ToAscii(std::uint8_t ch);

}  // namespace platform
