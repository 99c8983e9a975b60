// The printer's draft font: every printable code of its character table in
// 9 rows of 5 dot positions. The drawing lives in draft_font.txt.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "printing/stream/printer_stream.h"

namespace printing {

inline constexpr int GlyphRowCount = 9;
inline constexpr int GlyphColumns = 5;
// Dot positions across a 10-per-inch cell: five dots and a blank gap.
inline constexpr int GlyphCellColumns = 6;

// Row r (0 = top needle) of a glyph; bit 4 is the leftmost dot position.
using GlyphRows = std::array<std::uint8_t, GlyphRowCount>;

// The character table a printer is set to. Cp437 (IBM PC) prints the
// accented letters, Greek letters, lines and symbols above 127; an Epson
// left on its own table repeats the lower half there instead, so 128 to 159
// are controls again and print nothing.
enum class Charset { Cp437, Epson };

// The drawing of a character code on that table; nullptr for a code that
// prints nothing (a control).
const GlyphRows* FindGlyph(unsigned char code, Charset charset = Charset::Cp437);

// The needle strikes of one printed character, spread over its cell.
std::vector<Position> GlyphDots(const Glyph& glyph, Charset charset = Charset::Cp437);

}  // namespace printing
