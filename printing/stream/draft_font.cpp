#include "printing/stream/draft_font.h"

namespace printing {
namespace {

constexpr unsigned char First = 0x20;
constexpr unsigned char LastCode = 0xFF;

constexpr GlyphRows GlyphTable[] = {
#include "draft_font.inc"
};
static_assert(std::size(GlyphTable) == LastCode - First + 1,
              "one drawing for every code from the space on");

}  // namespace

const GlyphRows* FindGlyph(unsigned char code, Charset charset) {
  // DEL is a control on both tables.
  const auto c = static_cast<unsigned char>(charset == Charset::Epson ? code & 0x7F : code);
  if (c < First || c == 0x7F) return nullptr;
  return &GlyphTable[c - First];
}

std::vector<Position> GlyphDots(const Glyph& glyph, Charset charset) {
  std::vector<Position> dots;
  const GlyphRows* rows = FindGlyph(glyph.code, charset);
  if (!rows) return dots;
  for (int r = 0; r < GlyphRowCount; ++r) {
    const unsigned bits = (*rows)[static_cast<std::size_t>(r)];
    const std::int64_t y = glyph.at.y + r * NeedlePitchY;
    for (int c = 0; c < GlyphColumns; ++c) {
      if (!(bits & (0x10u >> c))) continue;
      const std::int64_t x = glyph.at.x + c * glyph.width / GlyphCellColumns;
      dots.push_back({x, y});
      // Neighbouring dots of a row are joined by a dot between them, as the
      // printer strikes horizontal strokes at its full 120 per inch.
      if (c + 1 < GlyphColumns && (bits & (0x10u >> (c + 1)))) {
        dots.push_back({x + glyph.width / (2 * GlyphCellColumns), y});
      }
    }
  }
  return dots;
}

}  // namespace printing
