// Text conversions of the string routines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

std::string AlignLeft(std::string_view text, int width, char ch);
std::string AlignRight(std::string_view text, int width, char ch);
// Centred from position (width - length) div 2 + 1.
std::string AlignCentre(std::string_view text, int width, char ch);
std::string IntToText(long value);
// Leading blanks, optional sign, decimal or "$" hexadecimal; empty or
// invalid gives 0; the low 16 bits of the value.
std::int16_t TextToInt(std::string_view text);
// 1-based position of the last ch in text, 0 when absent.
int LastPosOf(char ch, std::string_view text);

}  // namespace platform
