/*
 * Lays out and draws the pictures of a library as one sheet of numbered, named cells. PlanSheet
 * works out the page size, texts and cell positions without drawing, and DrawSheet paints that
 * plan through DrawCell, in inches. The plan holds pointers to the library's pictures, not copies,
 * so the library must stay alive and unchanged until the last drawing is done.
 */
#include "tools/preview/contact_sheet.h"

#include <cmath>

#include "printing/pages/paper_drawing.h"

namespace preview {

using namespace printing;
namespace {

// Drawing order matters throughout: later ink covers what lies under it.
constexpr Rgb FrameColour{0.80, 0.80, 0.80};
constexpr Rgb FaintInk{0.70, 0.70, 0.72};
constexpr Rgb WarningColour{0.80, 0.10, 0.10};
constexpr double NumberCell = 0.1;  // 10 characters per inch
constexpr double NameCell = 0.058;  // 16 characters fit a cell
// For the words of MarkFor, seven characters taking 0.49 inch.
constexpr double MarkCell = 0.07;
// The picture as the printer prints it: 88 columns at 120 per inch, 52 rows
// of needles at 72 per inch.
constexpr double PrintedPictureWidth = PictureWidth / 120.0;
constexpr double PrintedHeight = PictureHeight / 72.0;

// Lists the printed dots row by row, in the printer's units. Columns lie 1/120 inch apart, so
// column 60 falls half an inch from the left edge.
std::vector<Position> PictureDots(const std::vector<std::uint8_t>& record) {
  std::vector<Position> dots;
  for (int y = 0; y < PictureHeight; ++y) {
    for (int x = 0; x < PictureWidth; ++x) {
      if (PictureDot(record, x, y)) dots.push_back({x * UnitsPerInchX / 120, y * NeedlePitchY});
    }
  }
  return dots;
}

// The word across a faulty picture. An empty one means no fault, and DrawCell then draws neither
// cross nor word.
std::string MarkFor(PictureState state) {
  switch (state) {
    case PictureState::Good:
      return "";
    case PictureState::Damaged:
      return "DAMAGED";
    case PictureState::Short:
      return "SHORT";
    case PictureState::Missing:
      return "NO PICTURE";
  }
  return "";
}

// Where centred text starts: 3 characters of 0.1 in a width of 1 start 0.35 from the left. Text
// wider than the space sticks out equally on both sides.
double CentredText(double left, double width, std::size_t chars, double cell) {
  return left + (width - static_cast<double>(chars) * cell) / 2;
}

void DrawCell(cairo_t* cr, const SheetCell& cell) {
  cairo_set_source_rgb(cr, FrameColour.r, FrameColour.g, FrameColour.b);
  cairo_set_line_width(cr, 1.0 / 144);
  cairo_rectangle(cr, cell.x, cell.y, SheetCellWidth, CellHeight);
  cairo_stroke(cr);

  DrawDraftText(cr, CentredText(cell.x, SheetCellWidth, cell.numberText.size(), NumberCell),
                cell.y + 0.04, cell.numberText, NumberCell, Ink);

  const double px = cell.x + (SheetCellWidth - PrintedPictureWidth) / 2;
  const double py = cell.y + PictureTopInCell;
  const Picture& pic = *cell.picture;
  // A picture without data has no dots to draw, but its cross and word still follow.
  if (!pic.record.empty()) {
    const auto dots = PictureDots(pic.record);
    // Faulty pictures are drawn pale, so what could be read shows without passing for good.
    DrawDots(cr, dots, px, py, DotDiameterInches, pic.state == PictureState::Good ? Ink : FaintInk);
  }
  if (!cell.markText.empty()) {
    cairo_set_source_rgb(cr, WarningColour.r, WarningColour.g, WarningColour.b);
    cairo_set_line_width(cr, 1.0 / 72);
    cairo_move_to(cr, px, py);
    cairo_line_to(cr, px + PrintedPictureWidth, py + PrintedHeight);
    cairo_move_to(cr, px + PrintedPictureWidth, py);
    cairo_line_to(cr, px, py + PrintedHeight);
    cairo_stroke(cr);
    // On a patch of paper, so the cross does not strike through the word.
    const double tx = CentredText(cell.x, SheetCellWidth, cell.markText.size(), MarkCell);
    const double ty = py + PrintedHeight / 2 - 0.04;
    cairo_set_source_rgb(cr, PaperColour.r, PaperColour.g, PaperColour.b);
    // Leaves 0.03 inch beside the word at each end: DAMAGED gets a patch 0.55 wide.
    cairo_rectangle(cr, tx - 0.03, ty - 0.03,
                    static_cast<double>(cell.markText.size()) * MarkCell + 0.06, 0.14);
    cairo_fill(cr);
    DrawDraftText(cr, tx, ty, cell.markText, MarkCell, WarningColour);
  }

  DrawDraftText(cr, CentredText(cell.x, SheetCellWidth, cell.nameText.size(), NameCell),
                py + PrintedHeight + 0.08, cell.nameText, NameCell, Ink);
}

}  // namespace

std::string PrintableName(const std::string& name) {
  std::string text = name;
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  for (char& c : text) {
    // Without the cast, bytes above 127 would be negative where char is signed and turn into
    // question marks.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '?';
  }
  return text;
}

SheetPlan PlanSheet(const Library& library) {
  SheetPlan plan;
  const std::size_t count = library.pictures.size();
  // Rounds up, so one picture more than a full row starts a second.
  const std::size_t rows = (count + SheetColumns - 1) / SheetColumns;
  plan.page.widthInches = 2 * SheetMargin + SheetColumns * SheetCellWidth;
  // An empty library still gets the height of one row.
  plan.page.heightInches = 2 * SheetMargin + TitleHeight +
                           static_cast<double>(std::max<std::size_t>(rows, 1)) * CellHeight;
  plan.title = PrintableName(library.indexPath.filename().string()) + "  " + std::to_string(count) +
               (count == 1 ? " picture" : " pictures");
  for (std::size_t i = 0; i < count; ++i) {
    const Picture& pic = library.pictures[i];
    SheetCell cell;
    cell.x = SheetMargin + static_cast<double>(i % SheetColumns) * SheetCellWidth;
    cell.y = SheetMargin + TitleHeight + static_cast<double>(i / SheetColumns) * CellHeight;
    cell.numberText = std::to_string(pic.number);
    cell.nameText = pic.hasName ? PrintableName(pic.name) : "(no name)";
    cell.markText = MarkFor(pic.state);
    cell.picture = &pic;
    // The cell is moved from here and is not used again.
    plan.cells.push_back(std::move(cell));
  }
  return plan;
}

// The background must come first, as it would cover anything drawn before it.
void DrawSheet(cairo_t* cr, const SheetPlan& plan) {
  FillBackground(cr, PaperColour);
  DrawDraftText(cr, SheetMargin, SheetMargin, plan.title, NumberCell, Ink);
  for (const SheetCell& cell : plan.cells) DrawCell(cr, cell);
}

}  // namespace preview
