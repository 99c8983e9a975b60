// Errors and warnings for the user, each one line on standard error naming
// the file and, where there is one, the line and column.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace merge {

// Where a message is about; the text is made only when a message is shown,
// so that a place can be passed for every row at no cost.
struct Place {
  std::string_view file;  // empty: no place at all
  int line = 0;           // 0: the whole file
  int column = 0;         // 0: the whole line
};

class Diagnostics {
 public:
  explicit Diagnostics(std::ostream& err) : err_(err) {}

  void Warning(const Place& where, const std::string& text);
  void Error(const Place& where, const std::string& text);
  // where: "FILE" or empty for none.
  void Warning(std::string_view where, const std::string& text) { Warning(Place{where}, text); }
  void Error(std::string_view where, const std::string& text) { Error(Place{where}, text); }

  int warnings() const { return warnings_; }
  int errors() const { return errors_; }
  // Messages counted but not shown, past the limits below.
  int warningsHidden() const { return warnings_ - warningsShown_; }
  int errorsHidden() const { return errors_ - errorsShown_; }

  // Warnings past this many are counted only, so that they never bury an
  // error. Errors have a limit of their own, far higher, so that a file
  // that is no list at all still gives a bounded output.
  static constexpr int MaxWarningsShown = 50;
  static constexpr int MaxErrorsShown = 200;

 private:
  void Say(const Place& where, std::string_view kind, const std::string& text);

  std::ostream& err_;
  int warnings_ = 0, warningsShown_ = 0;
  int errors_ = 0, errorsShown_ = 0;
};

// "FILE:LINE:COLUMN", as far as the place goes.
std::string PlaceText(const Place& where);

}  // namespace merge
