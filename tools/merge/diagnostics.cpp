#include "tools/merge/diagnostics.h"

#include "printing/text/shown_text.h"

namespace merge {

std::string PlaceText(const Place& where) {
  std::string text(where.file);
  if (where.line > 0) text += ":" + std::to_string(where.line);
  if (where.line > 0 && where.column > 0) text += ":" + std::to_string(where.column);
  return text;
}

void Diagnostics::Say(const Place& where, std::string_view kind, const std::string& text) {
  // File names and the file's own text are shown escaped where they hold
  // controls: a line of an address file cannot move the terminal's cursor.
  err_ << "tessivo-merge: ";
  if (!where.file.empty()) err_ << printing::ShownText(PlaceText(where)) << ": ";
  err_ << kind << printing::ShownText(text) << "\n";
}

void Diagnostics::Warning(const Place& where, const std::string& text) {
  ++warnings_;
  if (warningsShown_ == MaxWarningsShown) return;
  ++warningsShown_;
  Say(where, "warning: ", text);
  if (warningsShown_ == MaxWarningsShown)
    err_ << "tessivo-merge: more warnings are counted but not shown\n";
}

void Diagnostics::Error(const Place& where, const std::string& text) {
  ++errors_;
  if (errorsShown_ == MaxErrorsShown) return;
  ++errorsShown_;
  Say(where, "", text);
  if (errorsShown_ == MaxErrorsShown)
    err_ << "tessivo-merge: more errors are counted but not shown\n";
}

}  // namespace merge
