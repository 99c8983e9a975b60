/*
 * Unpacks a stored picture record into a grid of dots, and draws such a grid as the bytes of a PBM
 * or PNG file. Both image functions walk the output pixels and divide their coordinates by the dot
 * size to find the dot, so both sides of DotSize must be at least 1. The PNG rows are built in
 * full before libpng is called, and its output is gathered in memory.
 */
#include "printing/library/picture_export.h"

#include <png.h>

#include <csetjmp>

#include "printing/library/picture_library.h"

namespace printing {
namespace {

// Frees libpng's structs whichever way PngImage returns; a null png is accepted and nothing is
// done.
struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Given no flush function, libpng would use its stdio one, which takes the output vector for a
// FILE.
void FlushNothing(png_structp) {}

// libpng's errors end in a longjmp back to WriteRows; the message is kept.
[[noreturn]] void PngFailed(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}

// Everything libpng touches lives in the caller, so its longjmp leaves no
// object of this frame half made.
bool WriteRows(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height,
               png_bytepp rows) {
  // setjmp gives 0 at first and 1 when PngFailed jumps back, so an error in the calls that follow
  // ends as false.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, width, height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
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

DotSize ExportDotSize(int scale, bool pixelPerDot) {
  if (pixelPerDot) return {scale, scale};
  return {PrintedDotWidth * scale, PrintedDotHeight * scale};
}

std::vector<std::uint8_t> PbmImage(const DotRows& dots, DotSize dot) {
  const int w = PictureWidth * dot.wide, h = PictureHeight * dot.high;
  const std::string header = "P4\n" + std::to_string(w) + " " + std::to_string(h) + "\n";
  std::vector<std::uint8_t> out(header.begin(), header.end());
  // Rows fill whole bytes: 65 pixels take (65 + 7) / 8 = 9.
  const std::size_t rowBytes = static_cast<std::size_t>((w + 7) / 8);
  for (int y = 0; y < h; ++y) {
    std::vector<std::uint8_t> row(rowBytes, 0);
    for (int x = 0; x < w; ++x) {
      // With dots 3 pixels wide, x from 0 to 2 falls in dot 0. The leftmost pixel is the highest
      // bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
      if (DotIn(dots, x / dot.wide, y / dot.high))
        row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> PngImage(const DotRows& dots, DotSize dot,
                                                  std::string& error) {
  // A grey PNG of 1 bit a pixel: a set bit is white, so a dot is a clear bit.
  const int w = PictureWidth * dot.wide, h = PictureHeight * dot.high;
  const std::size_t rowBytes = static_cast<std::size_t>((w + 7) / 8);
  // All rows exist before their addresses are taken, so the pointers stay valid. They start white,
  // and the padding bits remain so.
  std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(h),
                                          std::vector<png_byte>(rowBytes, 0xFF));
  std::vector<png_bytep> rowPointers;
  for (int y = 0; y < h; ++y) {
    std::vector<png_byte>& row = rows[static_cast<std::size_t>(y)];
    for (int x = 0; x < w; ++x) {
      if (DotIn(dots, x / dot.wide, y / dot.high))
        row[static_cast<std::size_t>(x / 8)] &= static_cast<png_byte>(~(0x80 >> (x % 8)));
    }
    rowPointers.push_back(row.data());
  }
  std::vector<std::uint8_t> bytes;
  // Stands when libpng returns a null struct without reporting an error; PngFailed overwrites it
  // otherwise.
  std::string why = "out of memory";
  PngWriter writer;
  writer.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &why, PngFailed, nullptr);
  if (writer.png) writer.info = png_create_info_struct(writer.png);
  if (writer.info) png_set_write_fn(writer.png, &bytes, AppendBytes, FlushNothing);
  if (!writer.info || !WriteRows(writer.png, writer.info, static_cast<png_uint_32>(w),
                                 static_cast<png_uint_32>(h), rowPointers.data())) {
    error = "cannot make the PNG image: " + why;
    return std::nullopt;
  }
  return bytes;
}

}  // namespace printing
