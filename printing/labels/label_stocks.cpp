/*
 * Keeps the table of built-in label stocks and turns a stock, or a bare page size, into the
 * LabelLayout that says where labels sit on a page. Roll and Sheet build the rows of Table; a
 * StockCatalog can start as a copy of them and grows through AddStock. LayoutForPage tries a roll
 * first, then Letter and A4, then falls back to labels at their own size. Lengths are held in
 * inches, with points and millimetres converted on the way in or for display.
 */
#include "printing/labels/label_stocks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace printing {
namespace {

constexpr double Mm(double mm) { return mm / 25.4; }

constexpr PageSize LetterPage{8.5, 11};
constexpr PageSize A4Page{Mm(210), Mm(297)};

// The one cell is the page itself, so the pitch equals the label size. The width passed in has to
// be the long side, since LayoutForPage compares labelWidth with the longer side of a page.
LabelStock Roll(std::string name, double width, double height, std::string description,
                bool metric = false) {
  LabelStock s;
  s.name = std::move(name);
  s.kind = StockKind::Roll;
  s.page = {width, height};
  s.labelWidth = width;
  s.labelHeight = height;
  s.grids = {{1, 1, 0, 0, width, height}};
  s.labelMargin = DefaultLabelMargin;
  s.metric = metric;
  s.description = std::move(description);
  s.source = "built in";
  return s;
}

// The sheets' geometry as their makers publish it: margins to the first
// label's corner and the pitches from one label to the next.
LabelStock Sheet(std::string name, std::string sheetName, PageSize page, StockGrid grid,
                 double width, double height, std::string description, bool metric = false) {
  LabelStock s;
  s.name = std::move(name);
  s.kind = StockKind::Sheet;
  s.sheetName = std::move(sheetName);
  s.page = page;
  s.labelWidth = width;
  s.labelHeight = height;
  s.grids = {grid};
  s.labelMargin = DefaultLabelMargin;
  s.metric = metric;
  s.description = std::move(description);
  s.source = "built in";
  return s;
}

// Built once, on the first call, and const after that, so the pointers FindStock hands out stay
// good. A grid reads columns, rows, left, top, pitchX, pitchY: the third column of avery-5160
// starts at 0.1875 + 2 x 2.75 = 5.6875 and ends at 8.3125 inches of the 8.5.
const std::vector<LabelStock>& Table() {
  static const std::vector<LabelStock> table = {
      Roll("dymo-30252", 3.5, 1.125, "Address Labels"),
      Roll("dymo-30336", 2.125, 1, "Multi-Purpose Labels"),
      Roll("brother-dk1201", Mm(90), Mm(29), "Standard Address Labels", true),
      Roll("roll-4x1", 4, 1, "Address Labels"),
      Sheet("avery-5160", "Letter", LetterPage, {3, 10, 0.1875, 0.5, 2.75, 1}, 2.625, 1,
            "Address Labels"),
      Sheet("avery-5161", "Letter", LetterPage, {2, 10, 0.15625, 0.5, 4.1875, 1}, 4, 1,
            "Address Labels"),
      Sheet("avery-l7160", "A4", A4Page, {3, 7, Mm(7.25), Mm(15.15), Mm(66.04), Mm(38.1)}, Mm(63.5),
            Mm(38.1), "Address Labels", true),
      Sheet("avery-l7159", "A4", A4Page, {3, 8, Mm(6.45), Mm(12.9), Mm(66.6), Mm(33.9)}, Mm(63.5),
            Mm(33.9), "Address Labels", true),
  };
  return table;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerText(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = Lower(c);
  return lower;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Four significant digits without trailing zeros: 2.625 stays 2.625 and 1.0 becomes 1. This also
// hides the rounding left by turning millimetres into inches and back.
std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", v);
  return text;
}

std::string Size(double w, double h) { return Number(w) + " x " + Number(h) + " in"; }

std::string SizeOf(const LabelStock& s) {
  if (!s.metric) return Size(s.labelWidth, s.labelHeight);
  return Number(s.labelWidth * 25.4) + " x " + Number(s.labelHeight * 25.4) + " mm";
}

std::string ShapeOf(const LabelStock& s) {
  switch (s.shape) {
    case LabelShape::Round:
      return "round ";
    case LabelShape::Ellipse:
      return "elliptic ";
    case LabelShape::Cd:
      return "CD ";
    case LabelShape::Rectangle:
      break;
  }
  return "";
}

constexpr double InchesPerPoint = 1.0 / 72;
// A4 is about 595.28 x 841.89 points, so a queue that rounds it to 595 x 842 still matches.
bool Near(double a, double b) { return std::abs(a - b) <= InchesPerPoint; }

constexpr double RollLimit = 2.5;    // shorter side of a page that is one label
constexpr double PageMargin = 0.25;  // what most printers cannot reach on a plain page
constexpr double RollMatch = Mm(2);  // a queue's label within this is the stock's

// Edit distance, ignoring ASCII case, with a single row of the table kept. Before pass i, row[j]
// is the cost of turning the first i - 1 characters of a into the first j of b; diagonal saves the
// old row[j - 1], which the pass has already overwritten.
std::size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] =
          std::min({row[j] + 1, row[j - 1] + 1, diagonal + (Lower(a[i - 1]) != Lower(b[j - 1]))});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// A roll label as the page a queue gives for it.
LabelLayout RollOnPage(double w, double h) {
  // Page and pitch follow the page as given, while the label is stored long side across. For 81 x
  // 252 points, w is 1.125 and h is 3.5, so the label is 3.5 x 1.125 and quarterTurn is set; a
  // square page is not turned.
  LabelLayout l;
  const double longSide = std::max(w, h), shortSide = std::min(w, h);
  l.name = "roll " + Size(longSide, shortSide);
  l.kind = LayoutKind::Stock;
  l.roll = true;
  l.page = {w, h};
  l.labelWidth = longSide;
  l.labelHeight = shortSide;
  l.quarterTurn = w < h;
  l.pitchX = w;
  l.pitchY = h;
  l.labelMargin = DefaultLabelMargin;
  return l;
}

}  // namespace

std::span<const LabelStock> Stocks() { return Table(); }

const LabelStock* FindStock(std::string_view name) {
  for (const LabelStock& s : Table())
    if (SameName(s.name, name)) return &s;
  return nullptr;
}

StockCatalog BuiltInCatalog() {
  StockCatalog c;
  c.stocks = Table();
  return c;
}

// The first stock of a name stays, so what is added earlier wins. Adding can move the vector's
// storage, which invalidates pointers got from FindStock or SearchStocks on the same catalog.
void AddStock(StockCatalog& catalog, LabelStock stock) {
  if (FindStock(catalog, stock.name) == nullptr) catalog.stocks.push_back(std::move(stock));
}

const LabelStock* FindStock(const StockCatalog& catalog, std::string_view name) {
  for (const LabelStock& s : catalog.stocks)
    if (SameName(s.name, name)) return &s;
  return nullptr;
}

std::vector<std::string> NearestStockNames(const StockCatalog& catalog, std::string_view name,
                                           std::size_t count) {
  // Names are compared whole, and also without their brand, as people
  // often type the part alone ("5160").
  std::vector<std::pair<std::size_t, std::size_t>> ranked;
  for (std::size_t i = 0; i < catalog.stocks.size(); ++i) {
    const std::string& n = catalog.stocks[i].name;
    std::size_t d = Distance(name, n);
    // A match on the part alone costs one more, so a full name still ranks first. For 5160 against
    // avery-5160 the whole name is 6 edits away, but the part gives 0 + 1 = 1.
    if (const std::size_t dash = n.find('-'); dash != std::string::npos)
      d = std::min(d, Distance(name, std::string_view(n).substr(dash + 1)) + 1);
    ranked.emplace_back(d, i);
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (std::size_t k = 0; k < ranked.size() && names.size() < count; ++k)
    names.push_back(catalog.stocks[ranked[k].second].name);
  return names;
}

std::vector<const LabelStock*> SearchStocks(const StockCatalog& catalog,
                                            std::span<const std::string> words) {
  std::vector<const LabelStock*> found;
  for (const LabelStock& s : catalog.stocks) {
    const std::string text = LowerText(s.name + " " + s.description);
    // Words match anywhere in the text, so 516 finds both avery-5160 and avery-5161. all_of is
    // true for an empty list, which is how no words gives every stock.
    const bool all = std::all_of(words.begin(), words.end(), [&](const std::string& w) {
      return text.find(LowerText(w)) != std::string::npos;
    });
    if (all) found.push_back(&s);
  }
  return found;
}

std::string StockName(std::string_view brand, std::string_view part) {
  std::string name = LowerText(brand) + "-" + LowerText(part);
  // One word on a command line or in a message: a line break or another
  // control character (an XML character reference may hold one) is a dash
  // as a blank is.
  for (char& c : name) {
    // As a plain char a UTF-8 byte may be negative, would pass the test below 0x20 and turn into a
    // dash.
    const auto byte = static_cast<unsigned char>(c);
    if (c == ' ' || c == '/' || byte < 0x20 || byte == 0x7F) c = '-';
  }
  return name;
}

std::string DescribeStock(const LabelStock& s) {
  std::string text(s.name);
  text.resize(std::max<std::size_t>(text.size() + 2, 16), ' ');
  if (s.kind == StockKind::Roll) {
    text += "roll   " + ShapeOf(s) + SizeOf(s) + ", one label a page";
  } else {
    int labels = 0;
    for (const StockGrid& g : s.grids) labels += g.columns * g.rows;
    const std::string count = s.grids.size() == 1 ? std::to_string(s.grids[0].columns) + " x " +
                                                        std::to_string(s.grids[0].rows)
                                                  : std::to_string(labels);
    text += "sheet  " + s.sheetName + ", " + count + " " + ShapeOf(s) + "labels of " + SizeOf(s);
  }
  return text;
}

LabelLayout LayoutForStock(const LabelStock& s) {
  LabelLayout l;
  l.name = s.name;
  l.kind = LayoutKind::Stock;
  l.page = s.page;
  const StockGrid first = s.grids.empty() ? StockGrid{} : s.grids.front();
  l.columns = first.columns;
  l.rows = first.rows;
  l.labelWidth = s.labelWidth;
  l.labelHeight = s.labelHeight;
  l.left = first.left;
  l.top = first.top;
  l.pitchX = first.pitchX;
  l.pitchY = first.pitchY;
  l.labelMargin = s.labelMargin;
  l.roll = s.kind == StockKind::Roll;
  l.shape = s.shape;
  l.holeRadius = s.holeRadius;
  // One grid is fully told by the columns, rows and pitches above. Several are not, so every cell
  // is listed, grid after grid and row by row, in the order labels fill them.
  if (s.grids.size() > 1) {
    for (const StockGrid& g : s.grids)
      for (int row = 0; row < g.rows; ++row)
        for (int column = 0; column < g.columns; ++column)
          l.cells.push_back({g.left + column * g.pitchX, g.top + row * g.pitchY});
  }
  return l;
}

LabelLayout LayoutForPage(double widthPoints, double heightPoints) {
  const double w = widthPoints * InchesPerPoint, h = heightPoints * InchesPerPoint;
  const double longSide = std::max(w, h), shortSide = std::min(w, h);
  // The small allowance keeps a page of exactly 180 points a roll should the conversion to inches
  // round above 2.5.
  if (shortSide <= RollLimit + 1e-9) {
    LabelLayout l = RollOnPage(w, h);
    // The nearest: DYMO's 30252 and Brother's DK-1201 are 2 mm apart.
    double nearest = RollMatch;
    // Only the name comes from the stock; the size stays the page's. For 78.96 x 252 points the
    // 30252 is 0.72 mm off and the DK-1201 1.15 mm, so the 30252 wins though both are within 2 mm.
    for (const LabelStock& s : Table()) {
      const double off =
          std::max(std::abs(s.labelWidth - longSide), std::abs(s.labelHeight - shortSide));
      if (s.kind == StockKind::Roll && off <= nearest) {
        l.name = s.name;
        nearest = off;
      }
    }
    return l;
  }
  // Only portrait matches; a Letter page given landscape falls through to the last layout. Both
  // names must stay in Table, because FindStock returns nullptr for a missing one and the result
  // is dereferenced.
  if (Near(w, LetterPage.widthInches) && Near(h, LetterPage.heightInches))
    return LayoutForStock(*FindStock("avery-5160"));
  if (Near(w, A4Page.widthInches) && Near(h, A4Page.heightInches))
    return LayoutForStock(*FindStock("avery-l7160"));
  LabelLayout l;
  l.name = "page " + Size(w, h);
  l.kind = LayoutKind::OwnSize;
  l.page = {w, h};
  l.left = l.top = PageMargin;
  return l;
}

bool RollOnQueuePage(const LabelStock& s, double widthPoints, double heightPoints,
                     LabelLayout& layout) {
  if (s.kind != StockKind::Roll) return false;
  const double w = widthPoints * InchesPerPoint, h = heightPoints * InchesPerPoint;
  const double longSide = std::max(w, h), shortSide = std::min(w, h);
  const double stockLong = std::max(s.labelWidth, s.labelHeight);
  const double stockShort = std::min(s.labelWidth, s.labelHeight);
  // Long is compared with long and short with short, so neither the page's orientation nor the
  // stock's matters. On a mismatch the caller's layout is left untouched.
  if (std::abs(longSide - stockLong) > RollMatch || std::abs(shortSide - stockShort) > RollMatch)
    return false;
  // The page-size route's own layout, dot for dot, under the stock's name.
  layout = RollOnPage(w, h);
  layout.name = s.name;
  layout.labelMargin = s.labelMargin;
  layout.shape = s.shape;
  layout.holeRadius = s.holeRadius;
  return true;
}

LabelLayout ContinuousPaper() {
  LabelLayout l;
  l.name = "continuous paper";
  l.kind = LayoutKind::Paper;
  l.page = {8, 11};
  return l;
}

}  // namespace printing
