#include "printing/labels/label_stocks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace printing {
namespace {

constexpr double Mm(double mm) { return mm / 25.4; }

constexpr PageSize LetterPage{8.5, 11};
constexpr PageSize A4Page{Mm(210), Mm(297)};
// What a roll label printer cannot print right at the edge, and what keeps a
// scaled label clear of a sheet's die cut.
constexpr double LabelMargin = 1.0 / 16;

constexpr LabelStock Roll(std::string_view name, double width, double height, bool metric = false) {
  return {name, StockKind::Roll, {},     {width, height}, 1,     1, width, height, 0,
          0,    width,           height, LabelMargin,     metric};
}

// The sheets' geometry as their makers publish it: margins to the first
// label's corner and the pitches from one label to the next.
constexpr std::array StockTable = {
    Roll("dymo-30252", 3.5, 1.125),
    Roll("dymo-30336", 2.125, 1),
    Roll("brother-dk1201", Mm(90), Mm(29), true),
    Roll("roll-4x1", 4, 1),
    LabelStock{"avery-5160", StockKind::Sheet, "Letter", LetterPage, 3, 10, 2.625, 1, 0.1875, 0.5,
               2.75, 1, LabelMargin},
    LabelStock{"avery-5161", StockKind::Sheet, "Letter", LetterPage, 2, 10, 4, 1, 0.15625, 0.5,
               4.1875, 1, LabelMargin},
    LabelStock{"avery-l7160", StockKind::Sheet, "A4", A4Page, 3, 7, Mm(63.5), Mm(38.1), Mm(7.25),
               Mm(15.15), Mm(66.04), Mm(38.1), LabelMargin, true},
    LabelStock{"avery-l7159", StockKind::Sheet, "A4", A4Page, 3, 8, Mm(63.5), Mm(33.9), Mm(6.45),
               Mm(12.9), Mm(66.6), Mm(33.9), LabelMargin, true},
};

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

constexpr double InchesPerPoint = 1.0 / 72;
bool Near(double a, double b) { return std::abs(a - b) <= InchesPerPoint; }

constexpr double RollLimit = 2.5;    // shorter side of a page that is one label
constexpr double PageMargin = 0.25;  // what most printers cannot reach on a plain page

}  // namespace

std::span<const LabelStock> Stocks() { return StockTable; }

const LabelStock* FindStock(std::string_view name) {
  for (const LabelStock& s : StockTable) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

std::string DescribeStock(const LabelStock& s) {
  std::string text(s.name);
  text.resize(std::max<std::size_t>(text.size() + 2, 16), ' ');
  if (s.kind == StockKind::Roll) {
    text += "roll   " + SizeOf(s) + ", one label a page";
  } else {
    text += "sheet  " + std::string(s.sheetName) + ", " + std::to_string(s.columns) + " x " +
            std::to_string(s.rows) + " labels of " + SizeOf(s);
  }
  return text;
}

LabelLayout LayoutForStock(const LabelStock& s) {
  LabelLayout l;
  l.name = s.name;
  l.kind = LayoutKind::Stock;
  l.page = s.page;
  l.columns = s.columns;
  l.rows = s.rows;
  l.labelWidth = s.labelWidth;
  l.labelHeight = s.labelHeight;
  l.left = s.leftMargin;
  l.top = s.topMargin;
  l.pitchX = s.pitchX;
  l.pitchY = s.pitchY;
  l.labelMargin = s.labelMargin;
  l.roll = s.kind == StockKind::Roll;
  return l;
}

LabelLayout LayoutForPage(double widthPoints, double heightPoints) {
  const double w = widthPoints * InchesPerPoint, h = heightPoints * InchesPerPoint;
  const double longSide = std::max(w, h), shortSide = std::min(w, h);
  if (shortSide <= RollLimit + 1e-9) {
    LabelLayout l;
    l.name = "roll " + Size(longSide, shortSide);
    for (const LabelStock& s : StockTable) {
      if (s.kind == StockKind::Roll && Near(s.labelWidth, longSide) &&
          Near(s.labelHeight, shortSide)) {
        l = LayoutForStock(s);
        break;
      }
    }
    l.kind = LayoutKind::Stock;
    l.roll = true;
    l.page = {w, h};
    l.columns = l.rows = 1;
    l.labelWidth = longSide;
    l.labelHeight = shortSide;
    l.quarterTurn = w < h;
    l.left = l.top = 0;
    l.pitchX = w;
    l.pitchY = h;
    l.labelMargin = LabelMargin;
    return l;
  }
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

LabelLayout ContinuousPaper() {
  LabelLayout l;
  l.name = "continuous paper";
  l.kind = LayoutKind::Paper;
  l.page = {8, 11};
  return l;
}

ContentFit FitContent(double contentWidth, double contentHeight, double labelWidth,
                      double labelHeight, double labelMargin) {
  ContentFit fit;
  if (contentWidth > labelWidth || contentHeight > labelHeight) {
    // A label no larger than its margins takes the content on its whole
    // face: a scale of 0 would leave it blank (and cairo in an error).
    const double margin =
        labelWidth > 2 * labelMargin && labelHeight > 2 * labelMargin ? labelMargin : 0;
    const double across = (labelWidth - 2 * margin) / contentWidth;
    const double down = (labelHeight - 2 * margin) / contentHeight;
    fit.scale = std::min(across, down);
  }
  // Kept at the label's margin where there is room for it, nearer the edge
  // where there is not, so the content keeps its place on the label.
  fit.x = std::clamp((labelWidth - contentWidth * fit.scale) / 2, 0.0, labelMargin);
  fit.y = std::clamp((labelHeight - contentHeight * fit.scale) / 2, 0.0, labelMargin);
  return fit;
}

}  // namespace printing
