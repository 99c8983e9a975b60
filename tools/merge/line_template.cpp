/*
 * Turns a label line typed by the user into text for each row of addresses, in three steps.
 * ParseTemplate splits the line into literal and field pieces, ResolveTemplate gives each piece a
 * column under one header, and FillTemplate joins the pieces for one row. The columns run parallel
 * to the pieces, so they must be used with the same LineTemplate they were resolved from.
 */
#include "tools/merge/line_template.h"

#include "printing/text/cp437_text.h"
#include "tools/merge/contact_columns.h"

namespace merge {

namespace {

std::optional<std::u32string> Utf32(std::string_view utf8) {
  std::size_t failedAt = 0;
  const auto bytes = printing::ConvertText("UTF-32LE", "UTF-8", utf8, failedAt);
  if (!bytes) return std::nullopt;
  std::u32string out;
  for (std::size_t i = 0; i + 4 <= bytes->size(); i += 4) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes->data() + i);
    // The top byte is widened before its shift, since as an int it could be shifted into the sign
    // bit.
    out += static_cast<char32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<char32_t>(b[3]) << 24);
  }
  return out;
}

bool IsBlank(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsLeftOver(char32_t c) { return IsBlank(c) || c == ',' || c == ';' || c == '/' || c == '-'; }

// How a header cell and a field's name are compared: without blanks around,
// and in lower case.
std::vector<std::string> Key(std::u32string_view name) { return ColumnWords(name); }

}  // namespace

std::optional<LineTemplate> ParseTemplate(std::string_view utf8, std::string& error) {
  const auto text = Utf32(utf8);
  if (!text) {
    error = "is not UTF-8 text";
    return std::nullopt;
  }
  LineTemplate line;
  LineTemplate::Piece literal;
  for (std::size_t i = 0; i < text->size(); ++i) {
    const char32_t c = (*text)[i];
    // Doubled braces are taken before single ones, so "{{{City}}}" gives a literal {, the field
    // City and a literal }.
    if ((c == '{' || c == '}') && i + 1 < text->size() && (*text)[i + 1] == c) {
      literal.text += c;
      ++i;
      continue;
    }
    if (c == '}') {
      error = "has a } that closes no field (}} is a brace)";
      return std::nullopt;
    }
    if (c != '{') {
      literal.text += c;
      continue;
    }
    const std::size_t close = text->find(U'}', i + 1);
    if (close == std::u32string::npos) {
      error = "has a { that opens a field without its }";
      return std::nullopt;
    }
    LineTemplate::Piece field{true, text->substr(i + 1, close - i - 1)};
    std::size_t from = 0, to = field.text.size();
    while (from < to && IsBlank(field.text[from])) ++from;
    while (to > from && IsBlank(field.text[to - 1])) --to;
    field.text = field.text.substr(from, to - from);
    if (field.text.empty()) {
      error = "has an empty field {}";
      return std::nullopt;
    }
    // At most four digits make a column number, which keeps the sum within an int: {0012} is
    // column 12, while {12345} is looked up as a name.
    if (field.text.size() <= 4 &&
        field.text.find_first_not_of(U"0123456789") == std::u32string::npos) {
      for (char32_t d : field.text) field.number = field.number * 10 + static_cast<int>(d - '0');
      if (field.number == 0) {
        error = "has a field {0}: columns are counted from 1";
        return std::nullopt;
      }
    }
    if (!literal.text.empty()) line.pieces.push_back(std::move(literal));
    // A moved-from string has no certain content, so the next literal starts from a fresh piece.
    literal = {};
    line.pieces.push_back(std::move(field));
    i = close;
  }
  if (!literal.text.empty()) line.pieces.push_back(std::move(literal));
  return line;
}

std::optional<std::vector<int>> ResolveTemplate(const LineTemplate& line, const Record* header,
                                                std::u32string& missing) {
  std::vector<int> columns;
  for (const LineTemplate::Piece& p : line.pieces) {
    if (!p.field) {
      // Literal text holds its place with -1, so that columns[k] belongs to pieces[k].
      columns.push_back(-1);
      continue;
    }
    // A number needs no header and is not checked against one; a row too short for it counts as an
    // empty field in FillTemplate.
    if (p.number > 0) {
      columns.push_back(p.number - 1);
      continue;
    }
    int found = -1;
    if (header) {
      const auto key = Key(p.text);
      // Where two header cells have the same key, the first one wins.
      for (std::size_t i = 0; i < header->fields.size() && found < 0; ++i) {
        if (Key(header->fields[i].text) == key) found = static_cast<int>(i);
      }
    }
    if (found < 0) {
      missing = p.text;
      return std::nullopt;
    }
    columns.push_back(found);
  }
  return columns;
}

void FillTemplate(const LineTemplate& line, const std::vector<int>& columns, const Record& row,
                  Field& out) {
  out.text.clear();
  out.at.clear();
  out.length = 0;
  out.start = {};
  // Literal text has no place in the input, so it takes that of the last field character before
  // it, or a default Position when no field came first.
  Position last;
  bool emptyField = false;
  const auto put = [&](char32_t c, Position at) {
    // A blank after a blank, or at the start, is squeezed out.
    const bool blank = IsBlank(c);
    // Blanks are stored as a space whatever they were, so comparing with ' ' also catches a tab or
    // line break before this one.
    if (blank && (out.text.empty() || out.text.back() == ' ')) return;
    if (out.text.empty()) out.start = at;
    out.text += blank ? U' ' : c;
    out.at.push_back(at);
  };
  for (std::size_t k = 0; k < line.pieces.size(); ++k) {
    const LineTemplate::Piece& p = line.pieces[k];
    if (!p.field) {
      for (char32_t c : p.text) put(c, last);
      continue;
    }
    const int column = columns[k];
    const Field* f = column >= 0 && static_cast<std::size_t>(column) < row.fields.size()
                         ? &row.fields[static_cast<std::size_t>(column)]
                         : nullptr;
    if (!f || BlankText(*f)) {
      emptyField = true;
      continue;
    }
    for (std::size_t i = 0; i < f->text.size(); ++i) put(f->text[i], last = f->at[i]);
    // A field's length can exceed the text it holds; the excess is carried over, so length 300
    // with 250 characters kept adds 50 here.
    if (f->length > f->text.size()) out.length += f->length - f->text.size();
  }
  // What is left at the ends: blanks always, the signs between fields only
  // where a field was empty.
  const auto leftOver = [&](char32_t c) { return emptyField ? IsLeftOver(c) : IsBlank(c); };
  // With an empty State, "{City}, {State}" first gives "Springfield, " and is cut to
  // "Springfield". Signs inside the line stay: "{A}, {B}, {C}" without B gives "x, , z".
  std::size_t from = 0, to = out.text.size();
  while (from < to && leftOver(out.text[from])) ++from;
  while (to > from && leftOver(out.text[to - 1])) --to;
  if (from > 0 || to < out.text.size()) {
    out.text = out.text.substr(from, to - from);
    // Cut to the same range as the text, so that at[i] is still the position of text[i].
    out.at = std::vector<Position>(out.at.begin() + static_cast<std::ptrdiff_t>(from),
                                   out.at.begin() + static_cast<std::ptrdiff_t>(to));
    if (!out.at.empty()) out.start = out.at.front();
  }
  out.length += out.text.size();
}

}  // namespace merge
