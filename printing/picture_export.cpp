/*
 * Turns a picture's dots into image bytes held in memory, as a PBM or a PNG. DotsOfRecord unpacks
 * a record into a grid of dots, which PbmImage and PngImage each enlarge so that one dot becomes a
 * square of scale by scale pixels.
 */
#include "printing/picture_export.h"

#include <cairo.h>

#include <memory>

#include "printing/picture_library.h"

namespace printing {
namespace {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};

// cairo hands the PNG over in pieces, so each is added after the last.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::vector<std::uint8_t>*>(closure)->insert(
      static_cast<std::vector<std::uint8_t>*>(closure)->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

DotRows DotsOfRecord(const std::vector<std::uint8_t>& record) {
  DotRows dots{};
  for (int y = 0; y < PictureHeight; ++y) {
    for (int x = 0; x < PictureWidth; ++x) {
      if (PictureDot(record, x, y)) SetDotIn(dots, x, y);
    }
  }
  return dots;
}

std::vector<std::uint8_t> PbmImage(const DotRows& dots, int scale) {
  const int w = PictureWidth * scale, h = PictureHeight * scale;
  const std::string header = "P4\n" + std::to_string(w) + " " + std::to_string(h) + "\n";
  std::vector<std::uint8_t> out(header.begin(), header.end());
  // PBM rows end on a whole byte: 10 pixels take 2 bytes, the spare bits left 0.
  const std::size_t rowBytes = static_cast<std::size_t>((w + 7) / 8);
  for (int y = 0; y < h; ++y) {
    std::vector<std::uint8_t> row(rowBytes, 0);
    for (int x = 0; x < w; ++x) {
      // A set bit is black, the leftmost pixel highest: at scale 3, x = 10 is dot 3, bit 0x20 of
      // byte 1.
      if (DotIn(dots, x / scale, y / scale))
        row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> PngImage(const DotRows& dots, int scale, std::string& error) {
  // cairo writes an A1 surface as a grey PNG, a set bit white: the paper
  // is painted and the dots are cleared out of it.
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
      cairo_image_surface_create(CAIRO_FORMAT_A1, PictureWidth * scale, PictureHeight * scale));
  cairo_t* cr = cairo_create(surface.get());
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // A new context's source is opaque black, and A1 keeps only alpha, so this sets every bit.
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  for (int y = 0; y < PictureHeight; ++y) {
    for (int x = 0; x < PictureWidth; ++x) {
      // The squares gather in one path, cleared together by the single fill below.
      if (DotIn(dots, x, y)) cairo_rectangle(cr, x * scale, y * scale, scale, scale);
    }
  }
  cairo_fill(cr);
  cairo_destroy(cr);
  std::vector<std::uint8_t> bytes;
  // A surface that could not be created also shows up here, as its error status is returned.
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), AppendBytes, &bytes);
  if (status != CAIRO_STATUS_SUCCESS) {
    error = std::string("cannot make the PNG image: ") + cairo_status_to_string(status);
    return std::nullopt;
  }
  return bytes;
}

}  // namespace printing
