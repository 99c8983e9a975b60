// Images made into Print Master pictures: a PNG or PBM file read into grey
// pixels, fitted into the 88 x 52 dots and turned into dots by a threshold
// or by error diffusion.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "printing/library/picture_record.h"

namespace printing {

// The dot rows of a record (its bytes 4 to 575), top row first.
inline constexpr std::size_t DotBytes = RowBytes * PictureHeight;
using DotRows = std::array<std::uint8_t, DotBytes>;

inline bool DotIn(const DotRows& dots, int x, int y) {
  return (dots[static_cast<std::size_t>(y * RowBytes + x / 8)] >> (7 - x % 8)) & 1;
}
inline void SetDotIn(DotRows& dots, int x, int y) {
  dots[static_cast<std::size_t>(y * RowBytes + x / 8)] |=
      static_cast<std::uint8_t>(0x80 >> (x % 8));
}

// Larger images are refused before they are decoded, so that a small file
// cannot ask for gigabytes.
inline constexpr int MaxImageSide = 16384;
inline constexpr std::int64_t MaxImagePixels = 4096 * 4096;

// Pixels row by row, 0 black to 255 white; transparency is laid over white.
struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> grey;
};

// A PNG (any colour type) or a PBM (P1 or P4), told apart by their first
// bytes. Nothing, with `error` set, for anything else or a damaged file.
std::optional<GreyImage> ReadImage(std::span<const std::uint8_t> bytes, std::string& error);
std::optional<GreyImage> ReadPng(std::span<const std::uint8_t> bytes, std::string& error);
std::optional<GreyImage> ReadPbm(std::span<const std::uint8_t> bytes, std::string& error);

// Where the image goes among the dots.
struct Placement {
  int x = 0, y = 0, width = PictureWidth, height = PictureHeight;
  friend bool operator==(const Placement&, const Placement&) = default;
};

// The largest rectangle that shows an image of width x height pixels in its
// own proportions on paper (a dot is 1/120 inch wide and 1/72 inch high),
// centred. An image of the library's own shape (88 x 52 pixels, or a whole
// multiple of that, as pictures are exported) and a stretched one fill the
// dots, pixel for dot.
Placement PlaceImage(int width, int height, bool stretch);

struct ImportOptions {
  bool stretch = false;
  std::optional<int> threshold;  // 0..255; none: Otsu's method on the image
  bool dither = false;           // error diffusion instead of a threshold
  bool invert = false;           // light parts become dots
};

struct ImportedPicture {
  DotRows dots{};
  Placement placement;
  int threshold = -1;  // the one used; -1 when dithered
};

// Pixels darker than the threshold become dots; the dots around the
// placement stay empty.
ImportedPicture MakePicture(const GreyImage& image, const ImportOptions& options);

// Otsu's threshold of a histogram of grey values: the one that best splits
// them into a dark and a light class. Where several splits are equally good
// (two grey values far apart, or one alone) the middle one is taken.
int OtsuThreshold(const std::array<std::uint32_t, 256>& histogram);

}  // namespace printing
