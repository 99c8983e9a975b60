/*
 * Packs a picture into column bytes and joins them with text lines, graphics headers and line ends
 * to make one label. Both EncodeLabel overloads end in AppendLabel, which does the writing. Line
 * spacing is not part of the output.
 */
#include "printing/labels/label_bands.h"

#include <algorithm>
#include <cstring>

namespace printing {

BandBytes EncodeBand(PictureView record, int band) {
  BandBytes columns{};
  for (int x = 0; x < BandColumns; ++x) {
    int value = 0;
    for (int k = 0; k < 4; ++k) {
      // The band's top row takes the highest of the four bits: in band 2, row 8 adds 8 and row 11
      // adds 1.
      if (DotAt(record, x, 4 * band + k)) value |= 1 << (3 - k);
    }
    columns[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(value);
  }
  return columns;
}

namespace {

char Printable(char c) {
  // Unsigned, so that bytes from 128 up pass through instead of comparing as negative.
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
  AppendLabel(bands, textLines, out);
  return out;
}

void AppendLabel(const LabelBands& bands, std::span<const std::string> textLines,
                 std::string& out) {
  const auto text = [&](std::size_t band) -> std::string_view {
    return band < textLines.size() ? std::string_view(textLines[band]) : std::string_view();
  };
  // Must count exactly what is written below, since the writes go through a bare pointer with no
  // bounds check. Without text that is 13 * (4 + 88 + 2) + 5 * 2 = 1232 bytes.
  std::size_t size = BlankLinesAfter * LineEnd.size();
  for (std::size_t band = 0; band < BandCount; ++band) {
    size += BitImageHeader.size() + BandColumns + LineEnd.size();
    if (!text(band).empty()) size += text(band).size() + 1;
  }
  // Grown as a string grows, so that many labels appended stay linear.
  if (out.capacity() < out.size() + size)
    out.reserve(std::max(out.size() + size, 2 * out.capacity()));
  const std::size_t start = out.size();
  out.resize(start + size);
  // Taken only after the string has grown, because growing can move its buffer.
  char* p = out.data() + start;
  const auto put = [&](const void* bytes, std::size_t n) {
    std::memcpy(p, bytes, n);
    p += n;
  };
  for (std::size_t band = 0; band < BandCount; ++band) {
    if (!text(band).empty()) {
      // One byte out for each byte in, which keeps the size counted above right.
      for (char c : text(band)) *p++ = Printable(c);
      *p++ = '\r';
    }
    put(BitImageHeader.data(), BitImageHeader.size());
    put(bands[band].data(), bands[band].size());
    put(LineEnd.data(), LineEnd.size());
  }
  for (int n = 0; n < BlankLinesAfter; ++n) put(LineEnd.data(), LineEnd.size());
}

std::string EncodeLabel(PictureView record, std::span<const std::string> textLines) {
  return EncodeLabel(EncodeBands(record), textLines);
}

}  // namespace printing
