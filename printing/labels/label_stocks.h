// Label stocks people print on, and where on a page each label of a job
// goes: a table of rolls and sheets, and the rule that picks a layout from a
// bare page size (what a print queue tells a filter).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "printing/pages/page_output.h"

namespace printing {

enum class StockKind {
  Roll,   // one label a page, the page the label's size
  Sheet,  // a grid of labels on a sheet, left to right then down
};

// One row of the table. Lengths in inches; a sheet's margins are those of
// its first label's top left corner, its pitches from one label's corner to
// the next one's.
struct LabelStock {
  std::string_view name;
  StockKind kind = StockKind::Roll;
  std::string_view sheetName;  // "Letter", "A4"; empty for a roll
  PageSize page;
  int columns = 1, rows = 1;
  double labelWidth = 0, labelHeight = 0;
  double leftMargin = 0, topMargin = 0;
  double pitchX = 0, pitchY = 0;
  double labelMargin = 0;  // kept clear inside each label when content is scaled to fit
  bool metric = false;     // its maker gives its sizes in millimetres
};

// Every stock, in the order --list-stocks shows them.
std::span<const LabelStock> Stocks();

// The stock of that name, exactly as the table spells it; nullptr if none.
const LabelStock* FindStock(std::string_view name);

// "avery-5160  sheet  Letter, 3 x 10 labels of 2.625 x 1 in"
std::string DescribeStock(const LabelStock& stock);

enum class LayoutKind {
  Stock,    // a grid from the stock table or a page size (one cell for a roll)
  OwnSize,  // labels one under another at the job's own label size
  Paper,    // the continuous paper as the printer fed it, in pages
};

// Where the labels of a job go, as the renderer takes it. Lengths in
// inches, on the page as it is given (portrait or landscape).
struct LabelLayout {
  std::string name;  // the stock's name, or the page size for other pages
  LayoutKind kind = LayoutKind::Stock;
  PageSize page;
  int columns = 1, rows = 1;  // labels a page (for OwnSize: rows from the job's pitch)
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
};

LabelLayout LayoutForStock(const LabelStock& stock);

// What a page size (points, as a print queue gives it) gets:
// - a page whose shorter side is at most 2.5 inches is one roll label of
//   that size, read along the page's long side and turned a quarter when the
//   page is given portrait (DYMO's 30252 comes as 81 x 252 points);
// - Letter (portrait) is avery-5160 and A4 (portrait) avery-l7160;
// - any other page takes the labels one under another at their own size.
// Sizes within a point of a stock's are taken as that stock's.
LabelLayout LayoutForPage(double widthPoints, double heightPoints);

// The continuous paper of the printer: 8 inches wide, cut into pages of
// 11 inches (the printer's form length), the last page as long as the job
// needs, at least an inch.
LabelLayout ContinuousPaper();

// How a label's content (the job's label, `contentWidth` x `contentHeight`
// inches) sits in a layout's label: scaled down evenly to fit inside the
// label's margins when it is larger than the label, never scaled up, never
// cropped; its top left corner `x`, `y` inches from the label's.
struct ContentFit {
  double scale = 1;
  double x = 0, y = 0;
};
ContentFit FitContent(double contentWidth, double contentHeight, double labelWidth,
                      double labelHeight, double labelMargin);

// The size of one label's content on a job printed as Tessivo prints: the
// picture and 30 text columns at 10 per inch across, one label pitch down.
inline constexpr double LabelContentWidth = 3.0;
inline constexpr double DefaultPitch = 1.0;

}  // namespace printing
