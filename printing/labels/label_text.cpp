/*
 * Cuts label text to the form's line length and sets an address on its three print lines, each
 * part passing through PrefixAddressLine.
 */
#include "printing/labels/label_text.h"

#include "printing/labels/label_bands.h"

namespace printing {

std::string CutToLine(std::string_view text) {
  return std::string(text.substr(0, std::min(text.size(), LineCapacity)));
}

std::string PrefixAddressLine(std::string_view line) {
  // The indent, then as much of the line as the rest of the 30 holds.
  const std::size_t blanks = std::min<std::size_t>(AddressIndent, LineCapacity);
  std::string out(blanks, ' ');
  // Since blanks is capped at LineCapacity, the subtraction cannot wrap below zero.
  out.append(line.substr(0, std::min(line.size(), LineCapacity - blanks)));
  return out;
}

std::vector<std::string> LabelTextLines(std::string_view name, std::string_view street,
                                        std::string_view city) {
  // BandCount has to stay above CityLine, as the lines are indexed without a check.
  std::vector<std::string> lines(BandCount);
  lines[NameLine] = PrefixAddressLine(name);
  lines[StreetLine] = PrefixAddressLine(street);
  lines[CityLine] = PrefixAddressLine(city);
  return lines;
}

}  // namespace printing
