// Where a label stands on its page and the line of its edge, as the
// preview's outlines and the calibration page draw them.
#pragma once

#include <cairo.h>

#include "printing/labels/label_stocks.h"
#include "printing/pages/page_output.h"

namespace printing {

// The cell of a label on the page, as wide and high as it stands there.
PageSize CellOnPage(const LabelLayout& l);

// A label's edge in its cell at `at`, as a path: a rectangle, or the
// ellipse of a round, elliptic or CD label (with the CD's hole).
void LabelEdge(cairo_t* cr, const LabelLayout& l, CellOrigin at);

}  // namespace printing
