// Errors and warnings for the user, each one line on standard error naming
// the file and, where there is one, the line and column.
#pragma once

#include <ostream>
#include <string>

namespace merge {

class Diagnostics {
 public:
  explicit Diagnostics(std::ostream& err) : err_(err) {}

  // where: "FILE", "FILE:LINE" or "FILE:LINE:COLUMN"; empty for none.
  void Warning(const std::string& where, const std::string& text);
  void Error(const std::string& where, const std::string& text);

  int warnings() const { return warnings_; }
  int errors() const { return errors_; }

 private:
  void Say(const std::string& where, const std::string& kind, const std::string& text);

  std::ostream& err_;
  int warnings_ = 0;
  int errors_ = 0;
  int said_ = 0;
};

}  // namespace merge
