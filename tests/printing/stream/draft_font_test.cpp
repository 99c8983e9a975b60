#include "printing/stream/draft_font.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace printing {
namespace {

TEST(DraftFont, EveryPrintableCharacterHasADrawingOfItsOwn) {
  // Two characters drawn alike would print a wrong address unnoticed.
  std::map<GlyphRows, char> seen;
  for (int c = 0x20; c <= 0x7E; ++c) {
    const auto code = static_cast<unsigned char>(c);
    SCOPED_TRACE(std::string("character ") + static_cast<char>(c));
    const GlyphRows* rows = FindGlyph(code);
    ASSERT_NE(rows, nullptr);
    const bool blank = *rows == GlyphRows{};
    EXPECT_EQ(blank, c == ' ');
    const auto [at, fresh] = seen.emplace(*rows, static_cast<char>(c));
    EXPECT_TRUE(fresh) << "drawn as " << at->second;
  }
  EXPECT_EQ(FindGlyph('\n'), nullptr);
  EXPECT_EQ(FindGlyph(0xC1), FindGlyph('A'));
}

TEST(DraftFont, DotsStayInTheirCellWithAGapBeforeTheNext) {
  // Any pitch: the dots of a cell never reach the next cell's first column.
  for (const std::int64_t width : {PicaCellX, UnitsPerInchX / 12, 2 * PicaCellX}) {
    SCOPED_TRACE("cell width " + std::to_string(width));
    const Glyph g{{1000, 300}, width, 'W'};
    const auto dots = GlyphDots(g);
    ASSERT_FALSE(dots.empty());
    for (const Position& d : dots) {
      EXPECT_GE(d.x, g.at.x);
      EXPECT_LT(d.x, g.at.x + width * GlyphColumns / GlyphCellColumns);
      EXPECT_GE(d.y, g.at.y);
      EXPECT_LT(d.y, g.at.y + GlyphRowCount * NeedlePitchY);
    }
  }
  // 'W' reaches both outer columns of its drawing: left edge at the cell's start.
  const auto dots = GlyphDots({{0, 0}, PicaCellX, 'W'});
  EXPECT_EQ(dots.front(), (Position{0, 0}));
}

}  // namespace
}  // namespace printing
