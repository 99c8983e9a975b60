// How a job's label content sits on a stock's label: its inked extent
// centred in the label's shape, scaled down evenly to fit inside the
// label's margin; and the calibration that moves and stretches every
// label on the page for a printer that feeds a little off.
#pragma once

#include <string>
#include <string_view>

#include "printing/labels/label_cut.h"
#include "printing/labels/label_stocks.h"

namespace printing {

// Where the ink of a job's labels lies, all labels taken together, in
// inches from a label's top left corner.
struct InkBox {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool empty = true;  // no label strikes anything
};
InkBox JobInk(const CutJob& job);

// How a label's content is drawn in a label: scaled by `scale`, its top
// left corner (the job's label's, not its ink's) `x`, `y` inches from the
// label's.
struct ContentFit {
  double scale = 1;
  double x = 0, y = 0;
};

// The content's ink centred in the part of the label the shape leaves for
// it (inside the margin; for a round or elliptic label the largest box of
// the ink's proportions inside the ellipse; for a CD the band above the
// hole), scaled down evenly to fit, never up unless `fill`.
ContentFit FitInk(const InkBox& ink, const LabelLayout& layout, bool fill);

// A content box of `contentWidth` x `contentHeight` at its label's corner,
// kept at the margin where there is room, scaled down to fit when larger
// (labels at their own size).
ContentFit FitContent(double contentWidth, double contentHeight, double labelWidth,
                      double labelHeight, double labelMargin);

// A printer's calibration: every point of the page is drawn at
// (x * scaleX + offsetX, y * scaleY + offsetY). Inches and fractions.
struct PageAdjust {
  double offsetX = 0, offsetY = 0;
  double scaleX = 1, scaleY = 1;
};

// "X,Y" in millimetres (right and down), each within 50 mm; false with
// `error` set otherwise.
bool ParseOffset(std::string_view text, PageAdjust& adjust, std::string& error);
// "SX,SY" in per cent, or one number for both, each 50 to 200.
bool ParseScale(std::string_view text, PageAdjust& adjust, std::string& error);

}  // namespace printing
