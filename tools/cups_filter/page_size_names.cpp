#include "tools/cups_filter/page_size_names.h"

#include <array>
#include <charconv>
#include <string>
#include <utility>
#include <vector>

namespace cups_filter {

namespace {

constexpr double PointsPerInch = 72;
constexpr double MillimetresPerInch = 25.4;
// Wider than any roll or sheet a CUPS queue feeds (A0 is 46.8 in long).
constexpr double LargestSideInches = 200;

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() &&
         EqualIgnoringCase(text.substr(text.size() - tail.size()), tail);
}

// A whole decimal number, nothing before or after it.
std::optional<double> Number(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<printing::PageSize> Checked(double widthInches, double heightInches) {
  const auto usable = [](double side) { return side > 0 && side <= LargestSideInches; };
  if (!usable(widthInches) || !usable(heightInches)) return std::nullopt;
  return printing::PageSize{widthInches, heightInches};
}

// "WxH" in the given unit (inches per unit).
std::optional<printing::PageSize> Dimensions(std::string_view text, double inchesPerUnit) {
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto w = Number(text.substr(0, x));
  const auto h = Number(text.substr(x + 1));
  if (!w || !h) return std::nullopt;
  return Checked(*w * inchesPerUnit, *h * inchesPerUnit);
}

// "WxH" followed by an optional unit; bare numbers are in `bareUnit`.
std::optional<printing::PageSize> DimensionsWithUnit(std::string_view text, double bareUnit) {
  struct Unit {
    std::string_view suffix;
    double inches;
  };
  static constexpr std::array<Unit, 4> Units{{{"in", 1.0},
                                              {"mm", 1.0 / MillimetresPerInch},
                                              {"cm", 10.0 / MillimetresPerInch},
                                              {"pt", 1.0 / PointsPerInch}}};
  for (const Unit& unit : Units) {
    if (text.size() > unit.suffix.size() && text.ends_with(unit.suffix))
      return Dimensions(text.substr(0, text.size() - unit.suffix.size()), unit.inches);
  }
  return Dimensions(text, bareUnit);
}

std::optional<printing::PageSize> PointsName(std::string_view name) {
  // wNNNhNNN
  if (name.size() < 4 || name[0] != 'w') return std::nullopt;
  const std::size_t h = name.find('h', 1);
  if (h == std::string_view::npos) return std::nullopt;
  const auto w = Number(name.substr(1, h - 1));
  const auto l = Number(name.substr(h + 1));
  if (!w || !l) return std::nullopt;
  return Checked(*w / PointsPerInch, *l / PointsPerInch);
}

std::optional<printing::PageSize> PwgName(std::string_view name) {
  // CLASS_NAME_DIMENSIONS: a class (na, iso, oe, om...), a name that may
  // itself hold underscores, and the size after the last one, in inches or
  // millimetres.
  const std::size_t first = name.find('_');
  const std::size_t last = name.rfind('_');
  if (first == 0 || first == std::string_view::npos || last == first) return std::nullopt;
  const std::string_view size = name.substr(last + 1);
  if (size.ends_with("in")) return Dimensions(size.substr(0, size.size() - 2), 1.0);
  if (size.ends_with("mm"))
    return Dimensions(size.substr(0, size.size() - 2), 1.0 / MillimetresPerInch);
  return std::nullopt;
}

std::optional<printing::PageSize> CommonName(std::string_view name) {
  struct Common {
    std::string_view name;
    double width, height;  // inches
  };
  static constexpr std::array<Common, 4> CommonSizes{{
      {"Letter", 8.5, 11},
      {"Legal", 8.5, 14},
      {"A4", 210 / MillimetresPerInch, 297 / MillimetresPerInch},
      {"A5", 148 / MillimetresPerInch, 210 / MillimetresPerInch},
  }};
  for (const Common& c : CommonSizes)
    if (EqualIgnoringCase(name, c.name)) return printing::PageSize{c.width, c.height};
  return std::nullopt;
}

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<printing::PageSize> PageSizeForName(std::string_view name) {
  name = Trimmed(name);
  if (EndsWithIgnoringCase(name, ".Fullbleed")) name.remove_suffix(10);
  if (name.empty()) return std::nullopt;
  if (name.size() > 7 && EqualIgnoringCase(name.substr(0, 7), "Custom.")) {
    // Points unless a unit says otherwise, as CUPS reads custom sizes.
    return DimensionsWithUnit(name.substr(7), 1.0 / PointsPerInch);
  }
  if (auto size = PwgName(name)) return size;
  if (auto size = PointsName(name)) return size;
  return CommonName(name);
}

std::optional<printing::PageSize> DefaultPageSizeOfPpd(std::istream& ppd) {
  // Main keywords only: "*Keyword Option/Translation: value". The default
  // may come after the dimensions, so both are collected first.
  std::string defaultName;
  std::vector<std::pair<std::string, std::string>> dimensions;
  std::string line;
  while (std::getline(ppd, line)) {
    const std::string_view l = Trimmed(line);
    if (l.starts_with("*DefaultPageSize:")) {
      defaultName = std::string(Trimmed(l.substr(17)));
    } else if (l.starts_with("*PaperDimension ")) {
      const std::size_t colon = l.find(':');
      if (colon == std::string_view::npos) continue;
      std::string_view option = l.substr(16, colon - 16);
      if (const std::size_t slash = option.find('/'); slash != std::string_view::npos)
        option = option.substr(0, slash);
      std::string_view value = Trimmed(l.substr(colon + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
      dimensions.emplace_back(std::string(Trimmed(option)), std::string(Trimmed(value)));
    }
  }
  if (defaultName.empty()) return std::nullopt;
  for (const auto& [option, value] : dimensions) {
    if (option != defaultName) continue;
    const std::size_t space = value.find(' ');
    if (space == std::string::npos) break;
    const auto w = Number(Trimmed(std::string_view(value).substr(0, space)));
    const auto h = Number(Trimmed(std::string_view(value).substr(space + 1)));
    if (w && h) return Checked(*w / PointsPerInch, *h / PointsPerInch);
    break;
  }
  return PageSizeForName(defaultName);
}

}  // namespace cups_filter
