/*
 * Adds a label's outline to the current cairo path and leaves stroking, filling or clipping to the
 * caller.
 */
#include "printing/labels/label_edge.h"

#include <numbers>

namespace printing {

PageSize CellOnPage(const LabelLayout& l) {
  if (l.quarterTurn) return {l.labelHeight, l.labelWidth};
  return {l.labelWidth, l.labelHeight};
}

void LabelEdge(cairo_t* cr, const LabelLayout& l, CellOrigin at) {
  const PageSize cell = CellOnPage(l);
  if (l.shape == LabelShape::Rectangle) {
    cairo_rectangle(cr, at.x, at.y, cell.widthInches, cell.heightInches);
    return;
  }
  cairo_save(cr);
  cairo_translate(cr, at.x + cell.widthInches / 2, at.y + cell.heightInches / 2);
  // Half the cell each way turns the unit circle into an ellipse that fills the cell. The restore
  // below keeps this stretch off a later stroke's pen.
  cairo_scale(cr, cell.widthInches / 2, cell.heightInches / 2);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
  cairo_restore(cr);
  if (l.shape == LabelShape::Cd && l.holeRadius > 0) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, at.x + cell.widthInches / 2, at.y + cell.heightInches / 2, l.holeRadius, 0,
              2 * std::numbers::pi);
  }
}

}  // namespace printing
