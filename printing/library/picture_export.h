// A Print Master picture as an image file: a set dot black on white, each dot
// `scale` x `scale` pixels; a PBM or a grey PNG, either of 1 bit a pixel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "printing/library/picture_import.h"

namespace printing {

inline constexpr int MaxExportScale = 64;

// The dots of a record as stored; dots past the end of a short record are empty.
DotRows DotsOfRecord(const std::vector<std::uint8_t>& record);

// The bytes of the image file; scale 1 to MaxExportScale.
std::vector<std::uint8_t> PbmImage(const DotRows& dots, int scale);
std::optional<std::vector<std::uint8_t>> PngImage(const DotRows& dots, int scale,
                                                  std::string& error);

}  // namespace printing
