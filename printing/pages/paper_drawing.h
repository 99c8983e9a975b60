// Paper and ink: how needle strikes and printed text look, drawn with cairo
// in inches (see page_output.h), the same for a PNG and a PDF.
#pragma once

#include <cairo.h>

#include <span>
#include <string_view>

#include "printing/pages/page_output.h"
#include "printing/stream/printer_stream.h"

namespace printing {

// Diameter of a needle strike: one needle pitch, so that dots of
// neighbouring needles just touch, as a ribbon prints them.
inline constexpr double DotDiameterInches = 1.0 / 72;

struct Rgb {
  double r = 0, g = 0, b = 0;
};
inline constexpr Rgb PaperColour{1.0, 0.995, 0.975};
inline constexpr Rgb Ink{0.10, 0.10, 0.16};

void FillBackground(cairo_t* cr, Rgb colour);

// Round dots of the given diameter with their top left corners at `dots`
// (positions in printer units, see printer_stream.h), moved by (x, y) inches.
void DrawDots(cairo_t* cr, std::span<const Position> dots, double x, double y, double diameter,
              Rgb colour);

// Text in the draft font with its top left at (x, y) inches, `cellWidth`
// inches a character; the rows are spaced as the needles of a 10-per-inch
// line are, scaled alike.
void DrawDraftText(cairo_t* cr, double x, double y, std::string_view text, double cellWidth,
                   Rgb colour);

}  // namespace printing
