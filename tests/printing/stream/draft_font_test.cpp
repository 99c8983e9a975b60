#include "printing/stream/draft_font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

namespace printing {
namespace {

std::string Hex(int code) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", code);
  return text;
}

TEST(DraftFont, EveryPrintableCodeHasADrawingOfItsOwn) {
  // Two characters drawn alike would print a wrong address unnoticed. The
  // no-break space (0xFF) is the one other blank.
  std::map<GlyphRows, int> seen;
  for (int c = 0x20; c <= 0xFF; ++c) {
    if (c == 0x7F) continue;
    SCOPED_TRACE("code " + Hex(c));
    const GlyphRows* rows = FindGlyph(static_cast<unsigned char>(c));
    ASSERT_NE(rows, nullptr);
    const bool blank = *rows == GlyphRows{};
    EXPECT_EQ(blank, c == ' ' || c == 0xFF);
    if (c == 0xFF) continue;
    const auto [at, fresh] = seen.emplace(*rows, c);
    EXPECT_TRUE(fresh) << "drawn as " << Hex(at->second);
  }
  for (const unsigned char control : {'\n', '\x1B', '\x7F'}) {
    EXPECT_EQ(FindGlyph(control), nullptr) << Hex(control);
  }
}

TEST(DraftFont, AnAccentedLetterIsItsBaseLetterWithTheAccent) {
  // The rows that must be the base letter's: a small letter keeps its body
  // (rows 3 to 9) under the accent, a cedilla keeps the whole letter above
  // it. Capitals shrink for their accent, so they only differ.
  struct Case {
    unsigned char code;
    char base;
    int firstSame, lastSame;  // rows, from 0; lastSame < firstSame: none
  };
  const Case cases[] = {
      {0x81, 'u', 2, 8}, {0x82, 'e', 2, 8}, {0x83, 'a', 2, 8}, {0x84, 'a', 2, 8}, {0x85, 'a', 2, 8},
      {0x86, 'a', 3, 8}, {0x87, 'c', 0, 6}, {0x88, 'e', 2, 8}, {0x89, 'e', 2, 8}, {0x8A, 'e', 2, 8},
      {0x93, 'o', 2, 8}, {0x94, 'o', 2, 8}, {0x95, 'o', 2, 8}, {0x96, 'u', 2, 8}, {0x97, 'u', 2, 8},
      {0x98, 'y', 2, 8}, {0xA0, 'a', 2, 8}, {0xA2, 'o', 2, 8}, {0xA3, 'u', 2, 8}, {0xA4, 'n', 2, 8},
      {0x80, 'C', 0, 6}, {0x8B, 'i', 3, 8}, {0x8C, 'i', 3, 8}, {0x8D, 'i', 3, 8}, {0xA1, 'i', 3, 8},
      {0x8E, 'A', 1, 0}, {0x8F, 'A', 1, 0}, {0x90, 'E', 1, 0}, {0x99, 'O', 1, 0}, {0x9A, 'U', 1, 0},
      {0xA5, 'N', 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("code " + Hex(c.code) + " on " + c.base);
    const GlyphRows& accented = *FindGlyph(c.code);
    const GlyphRows& base = *FindGlyph(static_cast<unsigned char>(c.base));
    EXPECT_NE(accented, base);
    EXPECT_NE(accented, GlyphRows{});
    for (int r = c.firstSame; r <= c.lastSame; ++r) {
      EXPECT_EQ(accented[static_cast<std::size_t>(r)], base[static_cast<std::size_t>(r)])
          << "row " << r + 1;
    }
  }
}

TEST(DraftFont, TheEpsonTableRepeatsTheLowerHalf) {
  for (int c = 0x80; c <= 0xFF; ++c) {
    SCOPED_TRACE("code " + Hex(c));
    EXPECT_EQ(FindGlyph(static_cast<unsigned char>(c), Charset::Epson),
              FindGlyph(static_cast<unsigned char>(c & 0x7F)));
  }
  EXPECT_EQ(FindGlyph('A', Charset::Epson), FindGlyph('A'));
}

TEST(DraftFont, LinesReachTheCellEdgesTheyJoin) {
  // Box lines of neighbouring rows of text meet: a vertical line runs from
  // the top needle to the bottom one, a horizontal one across all five dot
  // positions. Single lines in the middle, double ones either side of it.
  struct Case {
    unsigned char code;
    int column;  // of a vertical line running top to bottom, or -1
    int row;     // of a horizontal line running edge to edge, or -1
  };
  const Case cases[] = {{0xB3, 2, -1}, {0xC4, -1, 4}, {0xC5, 2, 4}, {0xBA, 1, -1}, {0xBA, 3, -1},
                        {0xCD, -1, 3}, {0xCD, -1, 5}, {0xD7, 1, 4}, {0xD8, 2, 3},  {0xDB, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("code " + Hex(c.code));
    const GlyphRows& rows = *FindGlyph(c.code);
    if (c.column >= 0) {
      for (int r = 0; r < GlyphRowCount; ++r) {
        EXPECT_TRUE(rows[static_cast<std::size_t>(r)] & (0x10u >> c.column)) << "row " << r + 1;
      }
    }
    if (c.row >= 0) {
      EXPECT_EQ(rows[static_cast<std::size_t>(c.row)], 0x1F);
    }
  }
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
  // The drawing follows the table.
  EXPECT_FALSE(GlyphDots({{0, 0}, PicaCellX, 0x81}).empty());
  EXPECT_TRUE(GlyphDots({{0, 0}, PicaCellX, 0x81}, Charset::Epson).empty());
}

}  // namespace
}  // namespace printing
