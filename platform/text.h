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

// The pieces appended in order. Preferred to `"literal" + std::string`,
// which inserts at the front and draws a false -Wrestrict from GCC 12's
// optimiser in Release builds.
template <typename... Pieces>
std::string Concat(const Pieces&... pieces) {
  std::string out;
  out.reserve((std::string_view(pieces).size() + ... + 0));
  (out.append(std::string_view(pieces)), ...);
  return out;
}

}  // namespace platform
