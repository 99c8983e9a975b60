// Label stocks people print on, and where on a page each label of a job
// goes: the built-in rows, the catalog the template database adds to them,
// and the rule that picks a layout from a bare page size (what a print
// queue tells a filter).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "printing/pages/page_output.h"

namespace printing {

enum class StockKind {
  Roll,   // one label a page, the page the label's size
  Sheet,  // labels on a sheet, each layout left to right then down
};

enum class LabelShape { Rectangle, Round, Ellipse, Cd };

// One grid of labels on a sheet (a sheet may have several, filled in
// order): nx x ny labels, the first one's top left corner at x0, y0, the
// next one's dx across and dy down. Inches.
struct StockGrid {
  int columns = 1, rows = 1;
  double left = 0, top = 0;
  double pitchX = 0, pitchY = 0;
};

// One stock. Lengths in inches; a label's width is across the page as the
// stock's sheet is fed (a roll label's long side, as the label reads).
struct LabelStock {
  std::string name;  // brand-part, lower case: avery-5160
  StockKind kind = StockKind::Roll;
  std::string sheetName;  // "Letter", "A4", "Other"; empty for a roll
  PageSize page;
  double labelWidth = 0, labelHeight = 0;
  LabelShape shape = LabelShape::Rectangle;
  double holeRadius = 0;  // of a CD label
  std::vector<StockGrid> grids;
  double labelMargin = 0;  // kept clear inside each label
  bool metric = false;     // its maker gives its sizes in millimetres
  std::string description;
  std::string source;  // "built in", or the template file it was read from
};

// The built-in rows: for machines without the template database and for
// the stocks it lacks; they win over a template of the same name.
std::span<const LabelStock> Stocks();

// A built-in stock of that name, in any case; nullptr if none.
const LabelStock* FindStock(std::string_view name);

// The stocks one program knows: the built-in rows and whatever template
// files were read, each name once.
struct StockCatalog {
  std::vector<LabelStock> stocks;
  std::vector<std::string> warnings;  // unreadable template files, with file and line
};

// A catalog of the built-in rows alone.
StockCatalog BuiltInCatalog();
// Adds `stock` unless a stock of its name (in any case) is there already.
void AddStock(StockCatalog& catalog, LabelStock stock);
const LabelStock* FindStock(const StockCatalog& catalog, std::string_view name);
// Up to `count` names nearest to `name` (edit distance, then order), for a
// message about a name that is not there.
std::vector<std::string> NearestStockNames(const StockCatalog& catalog, std::string_view name,
                                           std::size_t count = 3);
// The stocks whose name or description holds every one of `words` (in
// any case), in catalog order; every stock for no words.
std::vector<const LabelStock*> SearchStocks(const StockCatalog& catalog,
                                            std::span<const std::string> words);

// "avery-5160  sheet  Letter, 3 x 10 labels of 2.625 x 1 in"
std::string DescribeStock(const LabelStock& stock);

// A stock name as the template database spells brand and part: lower
// case, blanks and slashes as '-'.
std::string StockName(std::string_view brand, std::string_view part);

enum class LayoutKind {
  Stock,    // a grid from the stock table or a page size (one cell for a roll)
  OwnSize,  // labels one under another at the job's own label size
  Paper,    // the continuous paper as the printer fed it, in pages
};

struct CellOrigin {
  double x = 0, y = 0;
};

// Where the labels of a job go, as the renderer takes it. Lengths in
// inches, on the page as it is given (portrait or landscape).
struct LabelLayout {
  std::string name;  // the stock's name, or the page size for other pages
  LayoutKind kind = LayoutKind::Stock;
  PageSize page;
  int columns = 1, rows = 1;  // of the first grid (for OwnSize: rows from the job's pitch)
  // The label as it reads, its long side across for a roll. With
  // quarterTurn the label stands on the page turned a quarter to the left
  // (its text reads upwards), so its cell on the page is labelHeight wide
  // and labelWidth high.
  double labelWidth = 0, labelHeight = 0;
  bool quarterTurn = false;
  double left = 0, top = 0;       // the first cell's top left corner on the page
  double pitchX = 0, pitchY = 0;  // from one cell's corner to the next one's, on the page
  double labelMargin = 0;
  bool roll = false;  // each label is a page of its own
  LabelShape shape = LabelShape::Rectangle;
  double holeRadius = 0;
  // Every cell's top left corner on a page, in the order labels fill them;
  // empty for the one grid above (PlanJob fills it in).
  std::vector<CellOrigin> cells;
};

LabelLayout LayoutForStock(const LabelStock& stock);

// What a page size (points, as a print queue gives it) gets:
// - a page whose shorter side is at most 2.5 inches is one roll label of
//   that size, read along the page's long side and turned a quarter when the
//   page is given portrait (DYMO's 30252 comes as 81 x 252 points);
// - Letter (portrait) is avery-5160 and A4 (portrait) avery-l7160;
// - any other page takes the labels one under another at their own size.
// A roll page within 2 mm each way of a built-in roll's label takes its
// name (DYMO's driver gives the 30252 as 78.96 x 252 points); sheets are
// Letter or A4 within a point.
LabelLayout LayoutForPage(double widthPoints, double heightPoints);

// A roll stock on a queue whose page is that label (within 2 mm each way,
// in either orientation): the page as the queue gives it, the label turned
// as on the page-size route, with the stock's name and margin. False when
// the stock is a sheet or the page is another label's.
bool RollOnQueuePage(const LabelStock& stock, double widthPoints, double heightPoints,
                     LabelLayout& layout);

// The continuous paper of the printer: 8 inches wide, cut into pages of
// 11 inches (the printer's form length), the last page as long as the job
// needs, at least an inch.
LabelLayout ContinuousPaper();

// The size of one label's content on a job printed as Tessivo prints: the
// picture and 30 text columns at 10 per inch across, one label pitch down.
inline constexpr double LabelContentWidth = 3.0;
inline constexpr double DefaultPitch = 1.0;
// What a roll label printer cannot print right at the edge, and what keeps
// content clear of a sheet's die cut, where a template gives no margin.
inline constexpr double DefaultLabelMargin = 1.0 / 16;

}  // namespace printing
