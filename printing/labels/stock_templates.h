// gLabels' template files (the *-templates.xml of libglabels 3, and a
// user's own *.template files) read as label stocks, with libxml2.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "printing/labels/label_stocks.h"

namespace printing {

// Paper sizes by their gLabels id ("A4", "US-Letter"), inches.
using PaperSizes = std::map<std::string, PageSize, std::less<>>;

// The sizes every template file may name even without paper-sizes.xml.
PaperSizes BuiltInPaperSizes();

// Reads paper-sizes.xml into `sizes`; a warning naming `fileName` and its
// line in `warnings` for what cannot be read.
void ReadPaperSizes(std::string_view text, const std::string& fileName, PaperSizes& sizes,
                    std::vector<std::string>& warnings);

// Adds the templates of one file to `catalog` (a name already there keeps
// its row; equiv names an earlier part of the same brand, in this file or
// one read before). A file that is not well-formed XML adds nothing and
// gives one warning with its line; a template that cannot be used (a size
// missing, not positive or beyond any sheet, an unknown paper, no layout)
// is left out with a warning naming file and line, and the rest load.
void ReadTemplates(std::string_view text, const std::string& fileName, const PaperSizes& sizes,
                   StockCatalog& catalog);

// A length as templates give it: a number with pt, in, mm, cm or pc, or a
// bare number in points. Inches; nothing when it is not one.
std::optional<double> TemplateLength(std::string_view text);

}  // namespace printing
