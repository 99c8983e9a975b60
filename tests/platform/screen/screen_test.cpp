/*
 * Draws on an 80 by 25 character screen and reads single cells back through CharAt and AttrAt.
 * Columns and rows count from 1, and a rectangle includes both of its corners. Several tests first
 * fill the screen with 'x', so that a cell missed inside the target or hit outside it shows up.
 * The fixture tests share a default session set-up, while the last test builds its own session
 * because the mono setting is passed in at construction.
 */
#include "platform/screen/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless_backend.h"

namespace platform {
namespace {

// Reads columns x1 to x2 of row y, both ends included. The cast to char lets codes above 127
// compare equal to strings built with the same cast.
std::string Chars(int x1, int x2, int y) {
  std::string out;
  for (int x = x1; x <= x2; ++x) out += static_cast<char>(CharAt(x, y));
  return out;
}

class ScreenTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so a test starts with its own session. The
  // cut-off test relies on this when it expects blanks in rows it never cleared.
  HeadlessSession session;
};

TEST_F(ScreenTest, FramesOfEveryStyle) {
  struct Case {
    int style;
    std::uint8_t tl, tr, bl, br, h, v;
  };
  // Styles 0 to 4 pick a set of corners and lines; the larger values tried, '*' and 177, are
  // themselves the character used for the whole frame.
  const Case cases[] = {
      {0, ' ', ' ', ' ', ' ', ' ', ' '},   {1, 218, 191, 192, 217, 196, 179},
      {2, 201, 187, 200, 188, 205, 186},   {3, 214, 183, 211, 189, 196, 186},
      {4, 213, 184, 212, 190, 205, 179},   {'*', '*', '*', '*', '*', '*', '*'},
      {177, 177, 177, 177, 177, 177, 177},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style));
    // The frames share one place, so without the refill a cell that a style failed to draw would
    // still hold the previous style's line.
    FillArea(1, 1, 80, 25, 7, 0, 'x');
    DrawFrame(10, 5, 14, 8, 14, 1, c.style);
    EXPECT_EQ(CharAt(10, 5), c.tl);
    EXPECT_EQ(CharAt(14, 5), c.tr);
    EXPECT_EQ(CharAt(10, 8), c.bl);
    EXPECT_EQ(CharAt(14, 8), c.br);
    for (int x = 11; x <= 13; ++x) {
      EXPECT_EQ(CharAt(x, 5), c.h);
      EXPECT_EQ(CharAt(x, 8), c.h);
    }
    for (int y = 6; y <= 7; ++y) {
      EXPECT_EQ(CharAt(10, y), c.v);
      EXPECT_EQ(CharAt(14, y), c.v);
    }
    EXPECT_EQ(AttrAt(14, 8), ColourAttr(14, 1));
    // Frame only: inside and outside are untouched.
    EXPECT_EQ(Chars(11, 13, 6), "xxx");
    EXPECT_EQ(CharAt(9, 5), 'x');
    EXPECT_EQ(CharAt(15, 8), 'x');
  }
}

TEST_F(ScreenTest, PanelBlanksItsInside) {
  FillArea(1, 1, 80, 25, 7, 0, 'x');
  DrawPanel(3, 3, 7, 6, 15, 4, 2);
  EXPECT_EQ(Chars(4, 6, 4), "   ");
  EXPECT_EQ(Chars(4, 6, 5), "   ");
  EXPECT_EQ(AttrAt(5, 5), ColourAttr(15, 4));
  EXPECT_EQ(CharAt(3, 3), 201);
  EXPECT_EQ(CharAt(8, 4), 'x');
}

TEST_F(ScreenTest, HorizontalLineStyles) {
  // Unlike a frame, a line also takes 5 to 9, which repeat blank, 196 and 205 in turn. A larger
  // value such as '*' is again drawn as itself.
  const std::pair<int, std::uint8_t> cases[] = {{0, ' '}, {5, ' '}, {1, 196},  {3, 196},
                                                {6, 196}, {8, 196}, {2, 205},  {4, 205},
                                                {7, 205}, {9, 205}, {'*', '*'}};
  for (const auto& [style, ch] : cases) {
    SCOPED_TRACE("style " + std::to_string(style));
    FillArea(1, 1, 80, 25, 7, 0, 'x');
    DrawHLine(5, 9, 3, 7, 0, style);
    EXPECT_EQ(Chars(5, 9, 3), std::string(5, static_cast<char>(ch)));
    EXPECT_EQ(CharAt(4, 3), 'x');
    EXPECT_EQ(CharAt(10, 3), 'x');
  }
}

TEST_F(ScreenTest, CentredTextStartsAtFortyMinusHalfItsLength) {
  // The start is 40 minus half the length, rounded down: 5 letters give 40 - 2 = 38, and 79 give
  // 40 - 39 = 1. For 80 letters the sum is 0, so the start is held at column 1.
  const std::pair<std::string, int> cases[] = {
      {"abcd", 38}, {"abcde", 38}, {"a", 40}, {std::string(79, 'q'), 1}, {std::string(80, 'q'), 1}};
  for (const auto& [text, start] : cases) {
    SCOPED_TRACE("length " + std::to_string(text.size()));
    // Without this, "a" at column 40 would have the 'b' of the earlier "abcde" to its left instead
    // of a blank.
    ClearArea(1, 2, 80, 2, 7, 0);
    PutTextCentred(2, 14, 4, text);
    EXPECT_EQ(Chars(start, start + static_cast<int>(text.size()) - 1, 2), text);
    if (start > 1) {
      EXPECT_EQ(CharAt(start - 1, 2), ' ');
    }
    EXPECT_EQ(AttrAt(start, 2), ColourAttr(14, 4));
  }
}

TEST_F(ScreenTest, TextBetweenIsCentredOrStartsAtTheLeftWhenTooWide) {
  PutTextBetween(11, 20, 1, 7, 0, "abcd");  // 10 wide: 3 blanks before
  EXPECT_EQ(Chars(11, 20, 1), "   abcd   ");
  // Six letters do not fit in columns 11 to 14. They start at 11 and run on to 16, past the right
  // edge, without being cut.
  PutTextBetween(11, 14, 2, 7, 0, "abcdef");
  EXPECT_EQ(Chars(10, 17, 2), " abcdef ");
}

TEST_F(ScreenTest, PutTextIsCutAtTheRowEnd) {
  // Columns 75 to 80 hold six characters, so "6789" is dropped and row 4 stays blank.
  PutText(75, 3, 7, 0, "0123456789");
  EXPECT_EQ(Chars(75, 80, 3), "012345");
  EXPECT_EQ(Chars(1, 4, 4), "    ");
  PutText(1, 5, 7, 0, std::string(100, 'z'));
  EXPECT_EQ(Chars(1, 80, 5), std::string(80, 'z'));
  EXPECT_EQ(CharAt(1, 6), ' ');
}

TEST_F(ScreenTest, PutTextAttrRunsOnAndStopsAtTheEnd) {
  // Unlike PutText, this call carries on in the next row: "abc" fills columns 78 to 80 and "de"
  // opens row 4.
  PutTextAttr(78, 3, 0x1E, "abcde");
  EXPECT_EQ(Chars(78, 80, 3), "abc");
  EXPECT_EQ(Chars(1, 2, 4), "de");
  EXPECT_EQ(AttrAt(2, 4), 0x1E);

  // The last row: whatever would fall past the buffer is dropped.
  PutTextAttr(79, 25, 0x70, "wxyz");
  EXPECT_EQ(Chars(79, 80, 25), "wx");
  EXPECT_EQ(CharAt(1, 1), ' ');
}

TEST_F(ScreenTest, ClearAreaStopsAtColumnEighty) {
  FillArea(1, 1, 80, 25, 7, 0, 'x');
  // Columns 81 to 95 do not exist. Taken as plain buffer offsets they would blank the first 15
  // cells of row 3.
  ClearArea(78, 2, 95, 2, 0, 7);
  EXPECT_EQ(Chars(77, 80, 2), "x   ");
  EXPECT_EQ(CharAt(1, 3), 'x');
}

TEST_F(ScreenTest, ColourAttrAndBlink) {
  EXPECT_EQ(ColourAttr(14, 1), 0x1E);
  // The background goes in the high four bits and the text colour in the low four, so 15 on 4 is
  // 0x4F. Blink adds the top bit, which makes 0xCF.
  EXPECT_EQ(ColourAttr(15 + colour::Blink, 4), 0xCF);
  EXPECT_EQ(ShadowAttr, 0x08);
}

TEST_F(ScreenTest, ScreenCopiesAreCharacterAttributePairs) {
  ASSERT_EQ(ScreenBytes(), 25u * 160u);
  std::vector<std::uint8_t> bytes(ScreenBytes());
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  CopyToScreen(bytes.data());
  // A cell's character is at ((y - 1) * 80 + x - 1) * 2 with its attribute one byte later. Column
  // 2 of row 1 gives 2, and column 80 of row 25 gives 1999 * 2 = 3998.
  EXPECT_EQ(CharAt(2, 1), bytes[2]);
  EXPECT_EQ(AttrAt(2, 1), bytes[3]);
  EXPECT_EQ(CharAt(80, 25), bytes[3998]);
  std::vector<std::uint8_t> back(ScreenBytes());
  CopyFromScreen(back.data());
  EXPECT_EQ(back, bytes);
}

TEST_F(ScreenTest, MonochromeOnlyWithTheSetting) { EXPECT_EQ(VideoSegment(), ColourSegment); }

TEST(ScreenMono, MonoSettingReportsTheMonochromeSegment) {
  Settings settings;
  settings.mono = true;
  HeadlessSession session(settings);
  EXPECT_EQ(VideoSegment(), MonoSegment);
}

}  // namespace
}  // namespace platform
