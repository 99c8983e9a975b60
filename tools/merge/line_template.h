// A label line the user writes: text with {Column Name} fields, as gLabels'
// merge fields are written ("{Home Postal Code} {Home City}"), or {N} for
// the Nth column. {{ and }} are braces themselves.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/merge/csv_reader.h"

namespace merge {

struct LineTemplate {
  struct Piece {
    bool field = false;
    std::u32string text;  // the literal text, or the column's name
    int number = 0;       // {N}: the column, 1-based; 0 for a name
  };
  std::vector<Piece> pieces;
};

// Nothing, with `error` saying why, for an unclosed or empty field.
std::optional<LineTemplate> ParseTemplate(std::string_view utf8, std::string& error);

// The column each field takes in rows under `header` (null: none), or the
// first field's name the header lacks in `missing`.
std::optional<std::vector<int>> ResolveTemplate(const LineTemplate& line, const Record* header,
                                                std::u32string& missing);

// The line for one row. Blanks that empty fields leave are squeezed to one,
// and blanks and a comma, semicolon, slash or dash they leave at either end
// go.
void FillTemplate(const LineTemplate& line, const std::vector<int>& columns, const Record& row,
                  Field& out);

}  // namespace merge
