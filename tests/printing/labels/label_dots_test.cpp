// A label's dots packed: they come back as they went in, in their order,
// within the box the set tells, and a dense label is kept in a sliver of the eight bytes a dot it
// once cost.
#include "printing/labels/label_dots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "printing/labels/label_cut.h"
#include "support/preview_fixtures.h"

namespace printing {
namespace {

std::vector<LabelDot> Unpacked(const LabelDots& dots) { return {dots.begin(), dots.end()}; }

LabelDots Packed(const std::vector<LabelDot>& dots) {
  LabelDots packed;
  for (const LabelDot& d : dots) packed.Add(d);
  return packed;
}

std::string Text(const std::vector<LabelDot>& dots) {
  std::ostringstream out;
  for (const LabelDot& d : dots) out << "(" << d.x << "," << d.y << ")";
  return out.str().substr(0, 200);
}

// Columns of needles, 240 across an inch, each needle a third of a row of
// 216 apart, and every third needle missing: the steps of a bit image.
std::vector<LabelDot> Columns(int columns, int seed) {
  std::vector<LabelDot> dots;
  for (int c = 0; c < columns; ++c)
    for (int n = 0; n < 8; ++n)
      if ((c + n + seed) % 3 != 0) dots.push_back({3 * c, 3 * n + seed % 3});
  return dots;
}

TEST(LabelDots, DotsComeBackInTheirOrder) {
  constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
  std::vector<LabelDot> blocks = Columns(20000, 1);  // some 150,000 steps: several blocks
  const std::vector<LabelDot> back = Columns(300, 2);
  blocks.insert(blocks.end(), back.rbegin(), back.rend());
  const struct Case {
    const char* what;
    std::vector<LabelDot> dots;
  } cases[] = {
      {"none", {}},
      {"one at the corner", {{0, 0}}},
      {"short steps each way", {{3, 4}, {-4, -4}, {3, 3}, {10, 11}, {3, 4}}},
      // The step of -8 and -8 is the byte that starts a long step.
      {"a step of -8 across and -8 down", {{8, 8}, {0, 0}, {-8, -8}, {-1, -9}}},
      {"long steps, negative too", {{5759, 215}, {0, 21599}, {-300, -7}, {8191, 0}}},
      {"the ends of 32 bits", {{Max, Min}, {Min, Max}, {Max, Max}, {0, 0}, {Min, Min}}},
      {"a dot again, as it went in", {{6, 9}, {6, 9}, {3, 0}, {6, 9}}},
      {"columns of needles over many blocks, then back", blocks},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LabelDots packed = Packed(c.dots);
    EXPECT_EQ(packed.size(), c.dots.size());
    EXPECT_EQ(packed.empty(), c.dots.empty());
    EXPECT_EQ(Unpacked(packed), c.dots) << Text(Unpacked(packed));
    if (!c.dots.empty()) {
      const auto [left, right] = std::minmax_element(
          c.dots.begin(), c.dots.end(), [](LabelDot a, LabelDot b) { return a.x < b.x; });
      const auto [top, bottom] = std::minmax_element(
          c.dots.begin(), c.dots.end(), [](LabelDot a, LabelDot b) { return a.y < b.y; });
      const DotBounds box = packed.Bounds();
      EXPECT_EQ((std::vector{box.left, box.top, box.right, box.bottom}),
                (std::vector{left->x, top->y, right->x, bottom->y}));
    }
    // A copy reads alike and grows on its own, and two cursors of one set
    // read it each whole.
    LabelDots copy = packed;
    EXPECT_EQ(copy, packed);
    EXPECT_EQ(copy.Hash(), packed.Hash());
    copy.Add({7, 7});
    EXPECT_NE(copy, packed);
    EXPECT_EQ(Unpacked(packed), c.dots);
    LabelDots::Cursor first = packed.begin(), second = packed.begin();
    std::size_t read = 0;
    for (; first != packed.end(); ++first, ++second, ++read) ASSERT_EQ(*first, *second);
    EXPECT_EQ(read, c.dots.size());
  }
}

TEST(LabelDots, SetsAreEqualWithTheSameDotsInTheSameOrder) {
  const std::vector<LabelDot> dots = Columns(5000, 0);
  std::vector<LabelDot> swapped = dots;
  std::swap(swapped[100], swapped[101]);
  std::vector<LabelDot> moved = dots;
  moved.back().x += 1;
  EXPECT_EQ(Packed(dots), Packed(dots));
  EXPECT_EQ(Packed(dots).Hash(), Packed(dots).Hash());
  EXPECT_NE(Packed(dots), Packed(swapped));  // drawn in that order, so not the same
  EXPECT_NE(Packed(dots), Packed(moved));
  EXPECT_NE(Packed(dots), Packed({dots.begin(), dots.end() - 1}));
  EXPECT_NE(Packed(dots).Hash(), Packed(moved).Hash());
  LabelDots cleared = Packed(dots);
  cleared.clear();
  EXPECT_EQ(cleared, LabelDots{});
  cleared.Add({1, 2});
  EXPECT_EQ(cleared, (LabelDots{{1, 2}}));
}

// A label struck in every row across the paper: 414,720 dots, which were
// kept at eight bytes each (3.3 MB a label, a hundred megabytes a page of
// them), are kept in under a byte for every 32.
TEST(LabelDots, ALabelStruckInEveryRowIsKeptInAFewKilobytes) {
  std::string band;
  for (int pass = 0; pass < 3; ++pass)  // the three rows between two needles
    band += "\x1b*\x03\x80\x07" + std::string(1920, '\xFF') + "\r\x1bJ\x01";
  band += "\x1bJ\x15";
  std::string stream;
  for (int b = 0; b < UnitsPerInchY / 24; ++b) stream += band;
  const CutJob job = CutLabels(preview_test::Bytes(stream), 1);
  ASSERT_EQ(job.dotSets.size(), 1u);
  const LabelDots& set = job.dotSets[0];
  EXPECT_EQ(set.size(), 1920u * UnitsPerInchY);
  EXPECT_LT(set.Bytes(), set.size() / 32) << set.Bytes() << " bytes";
  // In the order struck: the first column's needles top down, then the next.
  const std::vector<LabelDot> first(set.begin(), std::next(set.begin(), 9));
  EXPECT_EQ(first,
            (std::vector<LabelDot>{
                {0, 0}, {0, 3}, {0, 6}, {0, 9}, {0, 12}, {0, 15}, {0, 18}, {0, 21}, {3, 0}}));
}

}  // namespace
}  // namespace printing
