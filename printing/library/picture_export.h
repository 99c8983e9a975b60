// A Print Master picture as an image file: a set dot black on white, each dot
// a block of pixels; a PBM or a grey PNG, either of 1 bit a pixel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "printing/library/picture_import.h"

namespace printing {

inline constexpr int MaxExportScale = 64;
// A dot is 1/120 inch wide and 1/72 inch high: 3 x 5 pixels give a picture
// its paper's shape, and an import of them gives back the same dots.
inline constexpr int PrintedDotWidth = 3, PrintedDotHeight = 5;
// Beyond this the printed shape's images pass the largest side an import takes.
inline constexpr int MaxPrintedScale = 16;

// The pixels of one dot.
struct DotSize {
  int wide = PrintedDotWidth, high = PrintedDotHeight;
};
// `scale` times the printed shape, or times one pixel a dot.
DotSize ExportDotSize(int scale, bool pixelPerDot);

// The dots of a record as stored; dots past the end of a short record are empty.
DotRows DotsOfRecord(const std::vector<std::uint8_t>& record);

// The bytes of the image file.
std::vector<std::uint8_t> PbmImage(const DotRows& dots, DotSize dot);
std::optional<std::vector<std::uint8_t>> PngImage(const DotRows& dots, DotSize dot,
                                                  std::string& error);

}  // namespace printing
