// The printer's draft font: printable ASCII in 9 rows of 5 dot positions.
// The drawing lives in draft_font.txt.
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

// The drawing of a character code. Codes above 127 fall back on the same
// character without its top bit, as the printer's second half mirrors the
// first; codes with nothing printable there give nullptr.
const GlyphRows* FindGlyph(unsigned char code);

// The needle strikes of one printed character, spread over its cell.
std::vector<Position> GlyphDots(const Glyph& glyph);

}  // namespace printing
