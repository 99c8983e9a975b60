#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace platform {

namespace {

constexpr std::array<char32_t, 256> Glyphs = {
#include "platform/cp437_table.inc"
};

// Code point and byte, sorted by code point, for the reverse lookup.
using ReverseEntry = std::pair<char32_t, std::uint8_t>;

std::array<ReverseEntry, 255> BuildReverse() {
  std::array<ReverseEntry, 255> table{};
  // Byte 0 is left out: its blank glyph belongs to the space.
  for (int b = 1; b < 256; ++b)
    table[static_cast<std::size_t>(b - 1)] = {Glyphs[static_cast<std::size_t>(b)],
                                              static_cast<std::uint8_t>(b)};
  std::sort(table.begin(), table.end());
  return table;
}

// Plain ASCII stand-ins for 128..255: letters lose their accents, lines and
// corners become - | +, shades and blocks #.
constexpr char HighAscii[129] =
    "CueaaaaceeeiiiAAEeEooouuyOUcLYPfaiounNao?--24!<>"
    "###|++++++|+++++++++-++++++++-+++++++++++++#####"
    "aBGpSsutFTOd8fen=+><()/~o..Vn2# ";

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t ch) { return Glyphs[ch]; }

std::optional<std::uint8_t> UnicodeToCp437(char32_t cp) {
  static const std::array<ReverseEntry, 255> reverse = BuildReverse();
  const auto it = std::lower_bound(reverse.begin(), reverse.end(), ReverseEntry{cp, 0});
  if (it == reverse.end() || it->first != cp) return std::nullopt;
  return it->second;
}

std::uint8_t Cp437Upper(std::uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<std::uint8_t>(ch - 'a' + 'A');
  if (ch < 128) return ch;
  // Latin-1 keeps each small letter 0x20 above its capital; the division
  // sign sits where a letter would.
  const char32_t cp = Glyphs[ch];
  if (cp < 0xE0 || cp > 0xFE || cp == 0xF7) return ch;
  return UnicodeToCp437(cp - 0x20).value_or(ch);
}

char Cp437ToAscii(std::uint8_t ch) {
  if (ch >= 32 && ch < 127) return static_cast<char>(ch);
  if (ch >= 128) return HighAscii[ch - 128];
  switch (ch) {
    case 0:
      return ' ';
    case 7:
      return '*';
    case 9:
      return 'o';
    case 16:
    case 26:
      return '>';
    case 17:
    case 27:
      return '<';
    case 18:
    case 23:
    case 29:
      return '|';
    case 24:
    case 30:
      return '^';
    case 25:
    case 31:
      return 'v';
    case 127:
      return '^';
    default:
      return '?';
  }
}

}  // namespace platform
