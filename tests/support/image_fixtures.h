// Images for the tests of picture import: PNGs made by libpng, raw PBMs,
// and a picture's dots as text for readable failures.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "printing/library/picture_import.h"

namespace library_fixtures {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Slice(const Bytes& b, std::size_t from, std::size_t count) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
               b.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// A PNG made by libpng in one of its simple formats (PNG_FORMAT_*), from
// pixels laid out as that format says.
inline Bytes MakePng(int width, int height, png_uint_32 format, const void* pixels,
                     const void* colormap = nullptr, int colormapEntries = 0) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  image.colormap_entries = static_cast<png_uint_32>(colormapEntries);
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, colormap))
    throw std::runtime_error(std::string("libpng: ") + image.message);
  Bytes bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, 0, colormap))
    throw std::runtime_error(std::string("libpng: ") + image.message);
  bytes.resize(size);
  return bytes;
}

// A grey PNG: 0 black to 255 white, row by row.
inline Bytes GreyPng(int width, int height, const std::vector<std::uint8_t>& grey) {
  return MakePng(width, height, PNG_FORMAT_GRAY, grey.data());
}

// A raw PBM of the given pixels, true black.
inline Bytes Pbm(int width, int height, const std::vector<bool>& black) {
  const std::string header = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
  Bytes out(header.begin(), header.end());
  const int rowBytes = (width + 7) / 8;
  for (int y = 0; y < height; ++y) {
    Bytes row(static_cast<std::size_t>(rowBytes), 0);
    for (int x = 0; x < width; ++x) {
      if (black[static_cast<std::size_t>(y * width + x)])
        row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// The dots of a picture as text rows, '#' for a dot, for readable failures.
inline std::string DotText(const printing::DotRows& dots) {
  std::string text;
  for (int y = 0; y < printing::PictureHeight; ++y) {
    for (int x = 0; x < printing::PictureWidth; ++x)
      text += printing::DotIn(dots, x, y) ? '#' : '.';
    text += '\n';
  }
  return text;
}

}  // namespace library_fixtures
