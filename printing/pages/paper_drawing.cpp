#include "printing/pages/paper_drawing.h"

#include <cmath>

#include "printing/stream/draft_font.h"

namespace printing {
namespace {

// Dots per path: one stroke for many dots is far faster than one each, and
// overlapping dots then print as one blot instead of darkening each other.
constexpr std::size_t DotsPerStroke = 4096;

void SetColour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

}  // namespace

void FillBackground(cairo_t* cr, Rgb colour) {
  // The whole surface: an image is a whole number of pixels, often a little
  // more than the page.
  SetColour(cr, colour);
  cairo_paint(cr);
}

void DrawDots(cairo_t* cr, std::span<const Position> dots, double x, double y, double diameter,
              Rgb colour) {
  // A dot is a stroke of no length with round caps: the same disc as an arc,
  // at a fraction of the size in a PDF.
  cairo_save(cr);
  SetColour(cr, colour);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, diameter);
  const double radius = diameter / 2;
  std::size_t pending = 0;
  for (const Position& p : dots) {
    cairo_move_to(cr, x + static_cast<double>(p.x) / UnitsPerInchX + radius,
                  y + static_cast<double>(p.y) / UnitsPerInchY + radius);
    cairo_rel_line_to(cr, 0, 0);
    if (++pending == DotsPerStroke) {
      cairo_stroke(cr);
      pending = 0;
    }
  }
  if (pending) cairo_stroke(cr);
  cairo_restore(cr);
}

void DrawDraftText(cairo_t* cr, double x, double y, std::string_view text, double cellWidth,
                   Rgb colour) {
  // Laid out in printer units at 10 per inch, then scaled to the size asked.
  const double scale = cellWidth * 10;
  std::vector<Position> dots;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Glyph g{{static_cast<std::int64_t>(i) * PicaCellX, 0},
                  PicaCellX,
                  static_cast<unsigned char>(text[i])};
    const auto glyphDots = GlyphDots(g);
    dots.insert(dots.end(), glyphDots.begin(), glyphDots.end());
  }
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, scale, scale);
  DrawDots(cr, dots, 0, 0, DotDiameterInches, colour);
  cairo_restore(cr);
}

}  // namespace printing
