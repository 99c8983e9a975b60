/*
 * Turns option words into enum values by comparing them with fixed names, ignoring ASCII case.
 */
#include "printing/labels/text_drawing.h"

namespace printing {

namespace {

// Only `given` is folded to lower case, so `name` must be passed in lower case: "CP437" matches
// "cp437".
bool Named(std::string_view given, std::string_view name) {
  if (given.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c =
        given[i] >= 'A' && given[i] <= 'Z' ? static_cast<char>(given[i] - 'A' + 'a') : given[i];
    if (c != name[i]) return false;
  }
  return true;
}

}  // namespace

// On false, `charset` keeps the value it had.
bool ParseCharset(std::string_view name, Charset& charset) {
  if (Named(name, "cp437")) {
    charset = Charset::Cp437;
  } else if (Named(name, "epson")) {
    charset = Charset::Epson;
  } else {
    return false;
  }
  return true;
}

bool ParseTextStyle(std::string_view name, TextStyle& style) {
  if (Named(name, "draft")) {
    style = TextStyle::Draft;
  } else if (Named(name, "outline")) {
    style = TextStyle::Outline;
  } else {
    return false;
  }
  return true;
}

}  // namespace printing
