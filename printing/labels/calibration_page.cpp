#include "printing/labels/calibration_page.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "printing/labels/label_edge.h"
#include "printing/stream/draft_font.h"

namespace printing {
namespace {

constexpr double Mm = 1 / 25.4;
constexpr double LineWidth = 0.25 / 72;
constexpr double RulerReach = 3 * Mm;  // each way from the edge
constexpr double Step = 0.5 * Mm;
constexpr double ShortTick = 0.8 * Mm, LongTick = 1.6 * Mm, ZeroTick = 2.4 * Mm;
constexpr double NumberSize = 4.0 / 72;  // the height a ruler keeps for its numbers

struct Cell {
  double x, y, width, height;
};

Cell CellAt(const LabelLayout& l, CellOrigin at) {
  const PageSize cell = CellOnPage(l);
  return {at.x, at.y, cell.widthInches, cell.heightInches};
}

// A ruler's number in the printer's draft font, half size, centred on
// (x, y): the page needs no font of the system's.
void Number(cairo_t* cr, double x, double y, int mm) {
  const std::string text = mm > 0 ? "+" + std::to_string(mm) : std::to_string(mm);
  constexpr double Scale = 0.5;
  constexpr double CellWidth = Scale * PicaCellX / UnitsPerInchX;
  constexpr double Height = Scale * GlyphRowCount * NeedlePitchY / UnitsPerInchY;
  constexpr double Dot = Scale / 72;
  const double left = x - CellWidth * static_cast<double>(text.size()) / 2, top = y - Height / 2;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Glyph glyph{{0, 0}, PicaCellX, static_cast<unsigned char>(text[i])};
    for (const Position& p : GlyphDots(glyph))
      cairo_rectangle(cr,
                      left + CellWidth * static_cast<double>(i) +
                          Scale * static_cast<double>(p.x) / UnitsPerInchX,
                      top + Scale * static_cast<double>(p.y) / UnitsPerInchY, Dot, Dot);
  }
  cairo_fill(cr);
}

// A ruler across an edge at `edge` (x for an across ruler, y for a down
// one), its 0 on the edge, plus to the right or down; ticks point from
// `base` towards the label's inside by `inward` (+1 or -1).
void Ruler(cairo_t* cr, bool across, double edge, double base, double inward) {
  const int steps = static_cast<int>(std::lround(RulerReach / Step));
  for (int k = -steps; k <= steps; ++k) {
    const double at = edge + k * Step;
    // The edge's own tick longest, whole millimetres long, halves short.
    const double length = k == 0 ? ZeroTick : k % 2 == 0 ? LongTick : ShortTick;
    if (across) {
      cairo_move_to(cr, at, base);
      cairo_line_to(cr, at, base + inward * length);
    } else {
      cairo_move_to(cr, base, at);
      cairo_line_to(cr, base + inward * length, at);
    }
  }
  // The ruler's spine.
  if (across) {
    cairo_move_to(cr, edge - RulerReach, base);
    cairo_line_to(cr, edge + RulerReach, base);
  } else {
    cairo_move_to(cr, base, edge - RulerReach);
    cairo_line_to(cr, base, edge + RulerReach);
  }
  cairo_stroke(cr);
  for (const int mm : {-2, 2}) {
    const double at = edge + mm * Mm;
    const double beyond = inward * (LongTick + NumberSize * 0.8);
    if (across) {
      Number(cr, at, base + beyond, mm);
    } else {
      Number(cr, base + beyond, at, mm);
    }
  }
}

void Cross(cairo_t* cr, const Cell& c) {
  const double cx = c.x + c.width / 2, cy = c.y + c.height / 2;
  const double arm = std::min(c.width, c.height) / 6;
  cairo_move_to(cr, cx - arm, cy);
  cairo_line_to(cr, cx + arm, cy);
  cairo_move_to(cr, cx, cy - arm);
  cairo_line_to(cr, cx, cy + arm);
  cairo_stroke(cr);
}

}  // namespace

std::vector<CellOrigin> CellsOf(const LabelLayout& l) {
  if (!l.cells.empty()) return l.cells;
  std::vector<CellOrigin> cells;
  if (l.kind != LayoutKind::Stock) {
    // No labels known on a plain page: the page inside its margin.
    return {{l.left, l.top}};
  }
  for (int row = 0; row < l.rows; ++row)
    for (int column = 0; column < l.columns; ++column)
      cells.push_back({l.left + column * l.pitchX, l.top + row * l.pitchY});
  return cells;
}

void DrawCalibration(cairo_t* cr, const LabelLayout& layout, const PageAdjust& adjust) {
  LabelLayout l = layout;
  if (l.kind != LayoutKind::Stock) {
    l.labelWidth = std::max(1.0, l.page.widthInches - 2 * l.left);
    l.labelHeight = std::max(1.0, l.page.heightInches - 2 * l.top);
    l.quarterTurn = false;
  }
  cairo_save(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_translate(cr, adjust.offsetX, adjust.offsetY);
  cairo_scale(cr, adjust.scaleX, adjust.scaleY);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, LineWidth);
  for (const CellOrigin& at : CellsOf(l)) {
    const Cell c = CellAt(l, at);
    LabelEdge(cr, l, at);
    cairo_stroke(cr);
    Cross(cr, c);
    // At each corner a ruler across the side edge (reads X) and one across
    // the top or bottom edge (reads Y), a little in from the corner.
    const double inX = std::min(4 * Mm, c.width / 4), inY = std::min(4 * Mm, c.height / 4);
    for (const bool right : {false, true}) {
      for (const bool bottom : {false, true}) {
        const double edgeX = right ? c.x + c.width : c.x;
        const double edgeY = bottom ? c.y + c.height : c.y;
        Ruler(cr, true, edgeX, bottom ? edgeY - inY : edgeY + inY, bottom ? -1 : 1);
        Ruler(cr, false, edgeY, right ? edgeX - inX : edgeX + inX, right ? -1 : 1);
      }
    }
  }
  cairo_restore(cr);
}

bool WriteCalibration(std::ostream& out, const std::string& name, OutputFormat format,
                      const LabelLayout& layout, const PageAdjust& adjust, double pixelsPerInch,
                      std::string& error) {
  const WriteResult written =
      WriteDrawing(out, name, format, layout.page, pixelsPerInch,
                   [&](cairo_t* cr) { DrawCalibration(cr, layout, adjust); });
  if (!written.ok) error = written.error;
  return written.ok;
}

}  // namespace printing
