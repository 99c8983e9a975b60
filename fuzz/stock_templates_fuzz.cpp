// A gLabels template file of arbitrary bytes read into a stock catalog, and
// the stocks it gives laid out and planned as a job would be.
// Invariants: nothing crashes; every stock read has a name of lower-case
// brand-part without blanks or slashes, found again by that name in any
// case, a label and a page of a usable size, at least one grid of at least
// one label, and lays out with every cell where its grid puts it; every
// warning is one line of printable ASCII.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "printing/labels/label_stocks.h"
#include "printing/labels/stock_templates.h"

namespace {

using fuzzing::Check;

void CheckStock(const printing::StockCatalog& catalog, const printing::LabelStock& s) {
  Check(!s.name.empty(), "a stock without a name");
  for (char c : s.name) {
    Check(c != ' ' && c != '/' && static_cast<unsigned char>(c) >= 0x20 && c != 0x7F,
          "a blank, a slash or a control character in a stock's name");
    Check(!(c >= 'A' && c <= 'Z'), "a capital in a stock's name");
  }
  std::string upper = s.name;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  Check(printing::FindStock(catalog, upper) == &s, "a stock not found by its name in capitals");
  const auto usable = [](double v) { return v > 0 && v <= 200; };
  Check(usable(s.labelWidth) && usable(s.labelHeight), "a label of no size or beyond any sheet");
  Check(usable(s.page.widthInches) && usable(s.page.heightInches), "a page of no usable size");
  Check(s.labelMargin >= 0 && s.labelMargin <= 200, "a margin that is no length");
  Check(!s.grids.empty(), "a stock without a layout");
  std::size_t cells = 0;
  for (const printing::StockGrid& g : s.grids) {
    Check(g.columns >= 1 && g.rows >= 1, "a layout of no labels");
    cells += static_cast<std::size_t>(g.columns) * static_cast<std::size_t>(g.rows);
  }
  Check(cells <= 20000, "more labels than any sheet holds");
  if (s.kind == printing::StockKind::Roll)
    Check(cells == 1 && s.labelWidth >= s.labelHeight, "a roll of more labels, or stood on end");
  const printing::LabelLayout l = printing::LayoutForStock(s);
  if (s.grids.size() > 1) {
    Check(l.cells.size() == cells, "a sheet of layouts without a cell for each label");
  } else {
    Check(l.cells.empty() && l.columns * l.rows == static_cast<int>(cells),
          "one layout's grid not the layout's");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  printing::StockCatalog catalog;
  printing::PaperSizes sizes = printing::BuiltInPaperSizes();
  // The same bytes as a paper-sizes file first: it may add sizes, never break.
  std::vector<std::string> paperWarnings;
  printing::ReadPaperSizes(text, "fuzz-sizes.xml", sizes, paperWarnings);
  printing::ReadTemplates(text, "fuzz-templates.xml", sizes, catalog);
  std::set<std::string> names;
  for (const printing::LabelStock& s : catalog.stocks) {
    Check(names.insert(s.name).second, "two stocks of one name");
    CheckStock(catalog, s);
  }
  for (const auto* warnings : {&catalog.warnings, &paperWarnings}) {
    for (const std::string& w : *warnings) {
      Check(!w.empty(), "an empty warning");
      for (char c : w)
        Check(static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) < 127,
              "a warning that is not one line of printable ASCII");
    }
  }
  return 0;
}
