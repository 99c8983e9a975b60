#include "tools/merge/diagnostics.h"

#include "printing/text/shown_text.h"

namespace merge {

namespace {

// A file that is no list at all would otherwise bury the screen.
constexpr int MaxMessages = 50;

}  // namespace

void Diagnostics::Say(const std::string& where, const std::string& kind, const std::string& text) {
  if (said_ == MaxMessages) err_ << "tessivo-merge: more problems follow; they are not shown\n";
  if (said_++ >= MaxMessages) return;
  // File names and the file's own text are shown escaped where they hold
  // controls: a line of an address file cannot move the terminal's cursor.
  err_ << "tessivo-merge: ";
  if (!where.empty()) err_ << printing::ShownText(where) << ": ";
  err_ << kind << printing::ShownText(text) << "\n";
}

void Diagnostics::Warning(const std::string& where, const std::string& text) {
  ++warnings_;
  Say(where, "warning: ", text);
}

void Diagnostics::Error(const std::string& where, const std::string& text) {
  ++errors_;
  Say(where, "", text);
}

}  // namespace merge
