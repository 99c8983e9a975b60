#include "printing/labels/label_bands.h"

namespace printing {

BandBytes EncodeBand(PictureView record, int band) {
  BandBytes columns{};
  for (int x = 0; x < BandColumns; ++x) {
    int value = 0;
    for (int k = 0; k < 4; ++k) {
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

LabelBands EncodeBands(PictureView record) {
  LabelBands bands;
  for (int band = 0; band < BandCount; ++band)
    bands[static_cast<std::size_t>(band)] = EncodeBand(record, band);
  return bands;
}

std::string EncodeLabel(const LabelBands& bands, std::span<const std::string> textLines) {
  std::string out;
  out.reserve(BandCount * (BitImageHeader.size() + BandColumns + LineEnd.size() + 31) +
              BlankLinesAfter * LineEnd.size());
  for (int band = 0; band < BandCount; ++band) {
    const auto i = static_cast<std::size_t>(band);
    if (i < textLines.size() && !textLines[i].empty()) {
      for (char c : textLines[i]) out += Printable(c);
      out += '\r';
    }
    out += BitImageHeader;
    out.append(bands[i].begin(), bands[i].end());
    out += LineEnd;
  }
  for (int n = 0; n < BlankLinesAfter; ++n) out += LineEnd;
  return out;
}

std::string EncodeLabel(PictureView record, std::span<const std::string> textLines) {
  return EncodeLabel(EncodeBands(record), textLines);
}

}  // namespace printing
