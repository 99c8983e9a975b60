/*
 * Turns a character code and its position into the dots that draw it, from a table of row bit
 * masks.
 */
#include "tools/preview/draft_font.h"

namespace preview {
namespace {

constexpr unsigned char kFirst = 32;
constexpr unsigned char kLast = 126;

constexpr GlyphRows kGlyphs[] = {
#include "draft_font.inc"
};
static_assert(std::size(kGlyphs) == kLast - kFirst + 1, "one drawing for every printable character");

}  // namespace

const GlyphRows* FindGlyph(unsigned char code) {
  // The top bit is dropped, so 0xC1 finds the same drawing as 0x41, at index 33.
  const auto c = static_cast<unsigned char>(code & 0x7F);
  if (c < kFirst || c > kLast) return nullptr;
  return &kGlyphs[c - kFirst];
}

std::vector<Position> GlyphDots(const Glyph& glyph) {
  std::vector<Position> dots;
  const GlyphRows* rows = FindGlyph(glyph.code);
  if (!rows) return dots;
  for (int r = 0; r < kGlyphRows; ++r) {
    for (int c = 0; c < kGlyphColumns; ++c) {
      // Bit 4 is column 0, so a row of 0x14 gives dots in columns 0 and 2.
      if ((*rows)[static_cast<std::size_t>(r)] & (0x10 >> c)) {
        dots.push_back({glyph.at.x + c * glyph.width / kGlyphCellColumns,
                        glyph.at.y + r * kNeedlePitchY});
      }
    }
  }
  return dots;
}

}  // namespace preview
