// A page's PNG is its pixels whatever its rows are like: rows that repeat
// the row above, rows that repeat one further up, rows of their own, widths
// that are not a whole number of the grey conversion's blocks; RGB24 pages
// written grey (their luminance) or as they are, and A8 pages of ink.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "printing/pages/page_output.h"
#include "support/temp_dir.h"

namespace printing {
namespace {

struct Decoded {
  bool ok = false;
  int width = 0, height = 0;
  int colourType = -1, bitDepth = 0;
  std::vector<std::vector<std::uint8_t>> rows;
};

struct ReadCursor {
  const std::string* bytes;
  std::size_t at = 0;
};

void ReadBytes(png_structp png, png_bytep into, png_size_t length) {
  auto* in = static_cast<ReadCursor*>(png_get_io_ptr(png));
  if (in->at + length > in->bytes->size()) png_error(png, "short");
  std::memcpy(into, in->bytes->data() + in->at, length);
  in->at += length;
}

// Kept apart from anything with a destructor, as png_error leaves by longjmp.
bool ReadRows(png_structp png, png_infop info, ReadCursor& in, Decoded& d) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &in, ReadBytes);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  d.width = static_cast<int>(png_get_image_width(png, info));
  d.height = static_cast<int>(png_get_image_height(png, info));
  d.colourType = png_get_color_type(png, info);
  d.bitDepth = png_get_bit_depth(png, info);
  const png_bytepp rows = png_get_rows(png, info);
  const std::size_t bytes = png_get_rowbytes(png, info);
  for (int y = 0; y < d.height; ++y) d.rows.emplace_back(rows[y], rows[y] + bytes);
  return true;
}

// The PNG's rows exactly as stored, no transformation.
Decoded Decode(const std::string& bytes) {
  Decoded d;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  ReadCursor in{&bytes};
  d.ok = ReadRows(png, info, in, d);
  png_destroy_read_struct(&png, &info, nullptr);
  return d;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// How a test image's rows are made.
enum class Rows {
  Distinct,     // every row its own pixels
  Bands,        // runs of a row repeated, each band like the one two before
  RandomPaper,  // random colours on some rows, paper on the rest
  Edges,        // the colours whose luminance is a half from rounding one way or the other
};

// Every colour whose weighted sum is within one of a half, where a
// conversion that rounds a little differently shows.
const std::vector<std::uint32_t>& EdgeColours() {
  static const std::vector<std::uint32_t> colours = [] {
    std::vector<std::uint32_t> found;
    for (std::uint32_t r = 0; r < 256; ++r)
      for (std::uint32_t g = 0; g < 256; ++g)
        for (std::uint32_t b = 0; b < 256; ++b) {
          const std::uint32_t rest = (19595 * r + 38470 * g + 7471 * b) % 65536;
          if (rest >= 32767 && rest <= 32769) found.push_back((r << 16) | (g << 8) | b);
        }
    return found;
  }();
  return colours;
}

// An image of `format` whose pixel values are a function of the row they
// are made from, so that rows repeat as `rows` says.
Surface MakeImage(cairo_format_t format, int width, int height, Rows rows, bool colour) {
  Surface image(cairo_image_surface_create(format, width, height));
  cairo_surface_flush(image.get());
  unsigned char* data = cairo_image_surface_get_data(image.get());
  const int stride = cairo_image_surface_get_stride(image.get());
  std::minstd_rand random(7);
  for (int y = 0; y < height; ++y) {
    int source = y;
    if (rows == Rows::Bands) source = (y / 3) % 2;  // 0 0 0 1 1 1 0 0 0 ...
    const bool paper = rows == Rows::RandomPaper && y % 4 != 0;
    std::minstd_rand fromRow(static_cast<unsigned>(source) * 7919u + 1u);
    unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const auto v = static_cast<std::uint32_t>(rows == Rows::RandomPaper ? random() : fromRow());
      if (format == CAIRO_FORMAT_A8) {
        row[x] = paper ? 0 : static_cast<unsigned char>(v);
        continue;
      }
      std::uint32_t pixel = v & 0xFFFFFF;
      if (rows == Rows::Edges) {
        const auto& edges = EdgeColours();
        pixel = edges[static_cast<std::size_t>(y * width + x) % edges.size()];
      }
      if (!colour) pixel = (v & 0xFF) * 0x010101;
      if (paper) pixel = 0xFFFFFF;
      std::memcpy(row + 4 * x, &pixel, 4);
    }
  }
  cairo_surface_mark_dirty(image.get());
  return image;
}

// What the PNG's rows must hold for an image: grey bytes, or RGB.
std::vector<std::uint8_t> Expected(cairo_surface_t* image, int y, bool grey) {
  const unsigned char* row = cairo_image_surface_get_data(image) +
                             static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(image);
  const int width = cairo_image_surface_get_width(image);
  std::vector<std::uint8_t> out;
  for (int x = 0; x < width; ++x) {
    if (cairo_image_surface_get_format(image) == CAIRO_FORMAT_A8) {
      out.push_back(static_cast<std::uint8_t>(255 - row[x]));
      continue;
    }
    std::uint32_t p = 0;
    std::memcpy(&p, row + 4 * x, 4);
    if (grey) {
      out.push_back(static_cast<std::uint8_t>(Luminance(p & 0xFFFFFF)));
    } else {
      out.push_back(static_cast<std::uint8_t>(p >> 16));
      out.push_back(static_cast<std::uint8_t>(p >> 8));
      out.push_back(static_cast<std::uint8_t>(p));
    }
  }
  return out;
}

struct Case {
  const char* name;
  cairo_format_t format;
  int width, height;
  Rows rows;
  bool colour;     // the RGB24 image has colours, not only greys
  bool forceGrey;  // written grey whatever its colours
  int colourType;  // the PNG's
};

const Case Cases[] = {
    {"grey rows of their own, 13 wide", CAIRO_FORMAT_RGB24, 13, 40, Rows::Distinct, false, false,
     PNG_COLOR_TYPE_GRAY},
    {"colours as grey, bands", CAIRO_FORMAT_RGB24, 1000, 60, Rows::Bands, true, true,
     PNG_COLOR_TYPE_GRAY},
    {"colours as grey, random, 1 wide", CAIRO_FORMAT_RGB24, 1, 300, Rows::RandomPaper, true, true,
     PNG_COLOR_TYPE_GRAY},
    {"colours as grey, random, 8 wide", CAIRO_FORMAT_RGB24, 8, 300, Rows::RandomPaper, true, true,
     PNG_COLOR_TYPE_GRAY},
    {"colours as grey, random, 4099 wide", CAIRO_FORMAT_RGB24, 4099, 40, Rows::RandomPaper, true,
     true, PNG_COLOR_TYPE_GRAY},
    {"colours as grey, each a half from rounding", CAIRO_FORMAT_RGB24, 203, 7, Rows::Edges, true,
     true, PNG_COLOR_TYPE_GRAY},
    {"colours as colours, bands", CAIRO_FORMAT_RGB24, 77, 50, Rows::Bands, true, false,
     PNG_COLOR_TYPE_RGB},
    {"colours as colours, random", CAIRO_FORMAT_RGB24, 77, 50, Rows::RandomPaper, true, false,
     PNG_COLOR_TYPE_RGB},
    {"ink, bands", CAIRO_FORMAT_A8, 301, 90, Rows::Bands, false, false, PNG_COLOR_TYPE_GRAY},
    {"ink, rows of their own", CAIRO_FORMAT_A8, 5, 70, Rows::Distinct, false, false,
     PNG_COLOR_TYPE_GRAY},
    {"ink, random on paper", CAIRO_FORMAT_A8, 640, 100, Rows::RandomPaper, false, false,
     PNG_COLOR_TYPE_GRAY},
};

void ExpectPixels(const Case& c, cairo_surface_t* image, const std::string& png) {
  const Decoded d = Decode(png);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.width, c.width);
  ASSERT_EQ(d.height, c.height);
  EXPECT_EQ(d.colourType, c.colourType);
  EXPECT_EQ(d.bitDepth, 8);
  const bool grey = c.colourType == PNG_COLOR_TYPE_GRAY;
  int wrong = 0;
  for (int y = 0; y < c.height; ++y) {
    if (d.rows[static_cast<std::size_t>(y)] != Expected(image, y, grey) && ++wrong <= 3)
      ADD_FAILURE() << "row " << y << " differs";
  }
}

TEST(PngRows, EveryRowIsWrittenAsItsPixels) {
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.name);
    const Surface image = MakeImage(c.format, c.width, c.height, c.rows, c.colour);
    std::ostringstream out;
    ASSERT_TRUE(WritePngImage(image.get(), out, c.forceGrey));
    ExpectPixels(c, image.get(), out.str());
  }
}

TEST(PngRows, PagesWrittenByTheWritersAreEachTheirOwn) {
  // More pages than writers, each page's image made again from one the
  // writers had, as a page is drawn: every file holds its own page.
  testing_support::TempDir dir;
  PngWriters writers(true);
  constexpr int Pages = 40;
  std::vector<Surface> kept;
  for (int p = 0; p < Pages; ++p) {
    const Case& c = Cases[static_cast<std::size_t>(p) % std::size(Cases)];
    const cairo_format_t format = c.format;
    Surface image = writers.Blank(format, c.width, c.height);
    ASSERT_TRUE(image);
    Surface made = MakeImage(format, c.width, c.height, c.rows, c.colour);
    cairo_surface_flush(image.get());
    std::memcpy(cairo_image_surface_get_data(image.get()), cairo_image_surface_get_data(made.get()),
                static_cast<std::size_t>(cairo_image_surface_get_stride(made.get())) *
                    static_cast<std::size_t>(c.height));
    cairo_surface_mark_dirty(image.get());
    kept.push_back(std::move(made));
    std::string error;
    ASSERT_TRUE(
        writers.Write(dir / ("page-" + std::to_string(p) + ".png"), std::move(image), error))
        << error;
  }
  std::string error;
  ASSERT_TRUE(writers.Finish(error)) << error;
  for (int p = 0; p < Pages; ++p) {
    Case c = Cases[static_cast<std::size_t>(p) % std::size(Cases)];
    if (c.format == CAIRO_FORMAT_RGB24) c.colourType = PNG_COLOR_TYPE_GRAY;  // all written grey
    SCOPED_TRACE("page " + std::to_string(p) + ", " + c.name);
    ExpectPixels(c, kept[static_cast<std::size_t>(p)].get(),
                 FileBytes(dir / ("page-" + std::to_string(p) + ".png")));
  }
}

TEST(PngRows, APageThatCannotBeWrittenIsToldWithItsFile) {
  testing_support::TempDir dir;
  PngWriters writers(false);
  std::string error;
  const std::string missing = dir / "no-such-folder/page-2.png";
  bool written = writers.Write(dir / "page-1.png",
                               MakeImage(CAIRO_FORMAT_A8, 64, 64, Rows::Bands, false), error);
  written = written &&
            writers.Write(missing, MakeImage(CAIRO_FORMAT_A8, 64, 64, Rows::Bands, false), error);
  // Told by a later page or at the end, whichever comes first.
  for (int p = 3; written && p < 50; ++p)
    written = writers.Write(dir / ("page-" + std::to_string(p) + ".png"),
                            MakeImage(CAIRO_FORMAT_A8, 64, 64, Rows::Bands, false), error);
  // As the programs do: every page waited for, whatever failed before.
  std::string late;
  if (!writers.Finish(late) && written) written = false, error = late;
  EXPECT_FALSE(written);
  EXPECT_NE(error.find(missing), std::string::npos) << error;
  EXPECT_TRUE(std::filesystem::exists(dir / "page-1.png"));
}

TEST(PngRows, OtherImagesAreRefused) {
  const Surface argb(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4));
  std::ostringstream out;
  EXPECT_FALSE(WritePngImage(argb.get(), out));
  PngWriters writers(false);
  std::string error;
  EXPECT_FALSE(
      writers.Write("x.png", Surface(cairo_image_surface_create(CAIRO_FORMAT_A1, 4, 4)), error));
  EXPECT_NE(error.find("no image to write"), std::string::npos) << error;
}

}  // namespace
}  // namespace printing
