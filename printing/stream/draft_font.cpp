#include "printing/stream/draft_font.h"

namespace printing {
namespace {

constexpr unsigned char kFirst = 32;
constexpr unsigned char kLast = 126;

constexpr GlyphRows kGlyphs[] = {
#include "draft_font.inc"
};
static_assert(std::size(kGlyphs) == kLast - kFirst + 1,
              "one drawing for every printable character");

}  // namespace

const GlyphRows* FindGlyph(unsigned char code) {
  const auto c = static_cast<unsigned char>(code & 0x7F);
  if (c < kFirst || c > kLast) return nullptr;
  return &kGlyphs[c - kFirst];
}

std::vector<Position> GlyphDots(const Glyph& glyph) {
  std::vector<Position> dots;
  const GlyphRows* rows = FindGlyph(glyph.code);
  if (!rows) return dots;
  for (int r = 0; r < kGlyphRows; ++r) {
    const unsigned bits = (*rows)[static_cast<std::size_t>(r)];
    const std::int64_t y = glyph.at.y + r * kNeedlePitchY;
    for (int c = 0; c < kGlyphColumns; ++c) {
      if (!(bits & (0x10u >> c))) continue;
      const std::int64_t x = glyph.at.x + c * glyph.width / kGlyphCellColumns;
      dots.push_back({x, y});
      // Neighbouring dots of a row are joined by a dot between them, as the
      // printer strikes horizontal strokes at its full 120 per inch.
      if (c + 1 < kGlyphColumns && (bits & (0x10u >> (c + 1)))) {
        dots.push_back({x + glyph.width / (2 * kGlyphCellColumns), y});
      }
    }
  }
  return dots;
}

}  // namespace printing
