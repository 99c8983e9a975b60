/*
 * Turns a label's dots into printer bytes, band by band: four dot rows become one byte per column.
 * A band's text goes first and ends in a carriage return alone, so the bit image is printed over
 * the same line.
 */
#include "printing/label_bands.h"

namespace printing {

BandBytes EncodeBand(PictureView record, int band) {
  BandBytes columns{};
  for (int x = 0; x < BandColumns; ++x) {
    int value = 0;
    for (int k = 0; k < 4; ++k) {
      // The topmost row is bit 3: dots in rows 0 and 3 give 8 + 1 = 9.
      if (DotAt(record, x, 4 * band + k)) value |= 1 << (3 - k);
    }
    columns[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(value);
  }
  return columns;
}

namespace {

char Printable(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 32 || byte == 127) ? ' ' : c;
}

}  // namespace

std::string EncodeLabel(PictureView record, std::span<const std::string> textLines) {
  std::string out;
  for (int band = 0; band < BandCount; ++band) {
    const auto i = static_cast<std::size_t>(band);
    if (i < textLines.size() && !textLines[i].empty()) {
      for (char c : textLines[i]) out += Printable(c);
      out += '\r';
    }
    out += BitImageHeader;
    const BandBytes columns = EncodeBand(record, band);
    out.append(columns.begin(), columns.end());
    out += LineEnd;
  }
  for (int n = 0; n < BlankLinesAfter; ++n) out += LineEnd;
  return out;
}

}  // namespace printing
