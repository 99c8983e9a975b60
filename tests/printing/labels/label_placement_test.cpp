// A job's ink and how it sits on a label of each shape: centred, scaled
// down evenly to fit inside the margin (and the shape), up only when asked;
// and the calibration's offset and scale as the options give them.
#include "printing/labels/label_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "printing/stream/printer_stream.h"
#include "support/preview_fixtures.h"

namespace printing {
namespace {

using preview_test::Bytes;

TEST(JobInk, IsTheStruckDotsAndCharactersOfEveryLabelNotTheirBlanks) {
  // One dot an inch across and half an inch down (ESC J 108, ESC $ 60/60
  // in, ESC K: one column of the top needle), then on label 2, 1/6 in
  // down, blanks and an "I".
  const std::string dot = std::string("\x1bJ\x6c\x1b$\x3c\x00\x1bK\x01\x00\x80", 12);
  const std::string stream = dot + "\r\x1bJ\x6c\x1bJ\x24" + "     I";
  const InkBox ink = JobInk(CutLabels(Bytes(stream), 1));
  ASSERT_FALSE(ink.empty);
  // The "I" begins 5 characters in (1/2 in), the dot 1 in across.
  EXPECT_GT(ink.left, 0.5);
  EXPECT_LT(ink.left, 0.6);
  EXPECT_NEAR(ink.right, 1 + 1 / 72.0, 1e-9);
  // Label 2's "I" stands 1/6 in below its top; the dot 1/2 in below label 1's.
  EXPECT_GT(ink.top, 1 / 6.0 - 1e-9);
  EXPECT_NEAR(ink.bottom, 0.5 + 1 / 72.0, 1e-9);

  EXPECT_TRUE(JobInk(CutLabels(Bytes("\r\n   \r\n"), 1)).empty);
}

LabelLayout Label(LabelShape shape, double w, double h, double margin, double hole = 0) {
  LabelLayout l;
  l.labelWidth = w;
  l.labelHeight = h;
  l.labelMargin = margin;
  l.shape = shape;
  l.holeRadius = hole;
  return l;
}

// The ink's four corners on the label, from the fit.
struct Corners {
  double x0, y0, x1, y1;
};
Corners Placed(const InkBox& ink, const ContentFit& f) {
  return {f.x + ink.left * f.scale, f.y + ink.top * f.scale, f.x + ink.right * f.scale,
          f.y + ink.bottom * f.scale};
}

TEST(FitInk, CentresTheInkInsideTheMarginAndTheShape) {
  const InkBox wide{0.2, 0.1, 3.2, 0.9, false};  // 3 x 0.8 in
  const InkBox small{0.5, 0.25, 1.5, 0.75, false};
  struct Case {
    const char* what;
    LabelLayout label;
    InkBox ink;
    bool fill;
    double scale;  // expected
  } const cases[] = {
      {"small ink on a large label: centred, not scaled", Label(LabelShape::Rectangle, 4, 2, 0.1),
       small, false, 1},
      {"and with fill: up to the margin", Label(LabelShape::Rectangle, 4, 2, 0.1), small, true,
       3.6},
      {"wide ink: down to the margin across", Label(LabelShape::Rectangle, 2, 1, 0.1), wide, false,
       1.8 / 3},
      {"round: the ink's box inside the circle", Label(LabelShape::Round, 2, 2, 0.1), wide, false,
       0},
      {"elliptic", Label(LabelShape::Ellipse, 3, 1.5, 0.05), small, false, 0},
      {"CD: above the hole", Label(LabelShape::Cd, 4.5, 4.5, 0.1, 0.8), wide, false, 0},
      {"a label no larger than its margin takes it on its face",
       Label(LabelShape::Rectangle, 0.1, 0.1, 0.1), small, false, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ContentFit f = FitInk(c.ink, c.label, c.fill);
    if (c.scale > 0) {
      EXPECT_NEAR(f.scale, c.scale, 1e-9);
    }
    EXPECT_GT(f.scale, 0);
    if (!c.fill) {
      EXPECT_LE(f.scale, 1);
    }
    const Corners p = Placed(c.ink, f);
    const double w = c.label.labelWidth, h = c.label.labelHeight;
    const double m = w > 2 * c.label.labelMargin ? c.label.labelMargin : 0;
    EXPECT_NEAR((p.x0 + p.x1) / 2, w / 2, 1e-9);  // centred across
    EXPECT_GE(p.x0, m - 1e-9);
    EXPECT_LE(p.x1, w - m + 1e-9);
    EXPECT_GE(p.y0, m - 1e-9);
    EXPECT_LE(p.y1, h - m + 1e-9);
    const auto inEllipse = [&](double x, double y, double a, double b) {
      const double u = (x - w / 2) / a, v = (y - h / 2) / b;
      return u * u + v * v <= 1 + 1e-9;
    };
    switch (c.label.shape) {
      case LabelShape::Rectangle:
        EXPECT_NEAR((p.y0 + p.y1) / 2, h / 2, 1e-9);
        break;
      case LabelShape::Round:
      case LabelShape::Ellipse:
        EXPECT_NEAR((p.y0 + p.y1) / 2, h / 2, 1e-9);
        for (double x : {p.x0, p.x1})
          for (double y : {p.y0, p.y1})
            EXPECT_TRUE(inEllipse(x, y, w / 2 - m, h / 2 - m)) << x << "," << y;
        break;
      case LabelShape::Cd:
        // The whole box above the hole and its top corners on the ring.
        EXPECT_LE(p.y1, h / 2 - c.label.holeRadius - m + 1e-9);
        EXPECT_TRUE(inEllipse(p.x0, p.y0, w / 2 - m, h / 2 - m));
        EXPECT_TRUE(inEllipse(p.x1, p.y0, w / 2 - m, h / 2 - m));
        break;
    }
  }
  // Nothing inked: nothing to place.
  EXPECT_EQ(FitInk({}, Label(LabelShape::Rectangle, 2, 1, 0.1), false).scale, 1);
}

TEST(PageAdjust, OffsetInMillimetresAndScaleInPerCent) {
  struct Case {
    const char* offset;
    const char* scale;
    bool ok;
    PageAdjust adjust;
  } const cases[] = {
      {"1.5,-2", "101,99", true, {1.5 / 25.4, -2 / 25.4, 1.01, 0.99}},
      {"+0,0", "100", true, {0, 0, 1, 1}},
      {" 50 , -50 ", "50,200", true, {50 / 25.4, -50 / 25.4, 0.5, 2}},
      {"1", "100", false, {}},
      {"51,0", "100", false, {}},
      {"1,2,3", "100", false, {}},
      {"x,1", "100", false, {}},
      {"0,0", "49,100", false, {}},
      {"0,0", "100,", false, {}},
      {"0,0", "nan", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.offset) + " " + c.scale);
    PageAdjust a;
    std::string error;
    const bool ok = ParseOffset(c.offset, a, error) && ParseScale(c.scale, a, error);
    EXPECT_EQ(ok, c.ok) << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_NEAR(a.offsetX, c.adjust.offsetX, 1e-12);
    EXPECT_NEAR(a.offsetY, c.adjust.offsetY, 1e-12);
    EXPECT_NEAR(a.scaleX, c.adjust.scaleX, 1e-12);
    EXPECT_NEAR(a.scaleY, c.adjust.scaleY, 1e-12);
  }
}

}  // namespace
}  // namespace printing
