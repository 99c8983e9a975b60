// The calibration page of a stock: each label's outline where the labels
// are printed, a cross at its centre and, at each corner, rulers in 0.5 mm
// steps across the label's edges, from which the user reads how far the
// printer puts a label from where it should be.
#pragma once

#include <ostream>
#include <string>

#include "printing/labels/label_placement.h"
#include "printing/labels/label_stocks.h"
#include "printing/pages/page_output.h"

namespace printing {

// Every cell's top left corner on a page: the layout's own cells, or its
// grid of columns and rows.
std::vector<CellOrigin> CellsOf(const LabelLayout& layout);

// Draws the page (one unit an inch, as DrawFunction does), moved and
// stretched by `adjust` as the labels of a job would be.
void DrawCalibration(cairo_t* cr, const LabelLayout& layout, const PageAdjust& adjust);

// The page as a PDF or PNG on `out`; false with `error` set when it cannot
// be written.
bool WriteCalibration(std::ostream& out, const std::string& name, OutputFormat format,
                      const LabelLayout& layout, const PageAdjust& adjust, double pixelsPerInch,
                      std::string& error);

}  // namespace printing
