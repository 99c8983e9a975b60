#include "printing/pages/page_output.h"

#include <cairo-pdf.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <fstream>
#include <vector>

#include "printing/host/host_files.h"

namespace printing {
namespace {

int Pixels(double inches, double pixelsPerInch) {
  return std::max(1, static_cast<int>(std::ceil(inches * pixelsPerInch)));
}

void Draw(cairo_surface_t* surface, double scale, const DrawFunction& draw) {
  Context cr(cairo_create(surface));
  cairo_scale(cr.get(), scale, scale);
  draw(cr.get());
}

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::ostream*>(png_get_io_ptr(png));
  out->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
  if (!*out) png_error(png, "write error");
}

void PngFlush(png_structp) {}

// An image of paper and ink is grey when its labels are black on white.
bool AllGrey(const unsigned char* data, int width, int height, int stride) {
  for (int y = 0; y < height; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = row[x];
      const std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (r != g || g != b) return false;
    }
  }
  return true;
}

// The rows of an image, one at a time, in the PNG's channel order.
class PngRows {
 public:
  PngRows(const unsigned char* data, int width, int stride, bool grey)
      : data_(data),
        width_(width),
        stride_(stride),
        grey_(grey),
        row_(static_cast<std::size_t>(width) * (grey ? 1 : 3)) {}

  png_bytep Row(int y) {
    const auto* in =
        reinterpret_cast<const std::uint32_t*>(data_ + static_cast<std::ptrdiff_t>(y) * stride_);
    unsigned char* out = row_.data();
    for (int x = 0; x < width_; ++x) {
      const std::uint32_t p = in[x];
      if (grey_) {
        *out++ = static_cast<unsigned char>(p & 0xFF);
      } else {
        *out++ = static_cast<unsigned char>((p >> 16) & 0xFF);
        *out++ = static_cast<unsigned char>((p >> 8) & 0xFF);
        *out++ = static_cast<unsigned char>(p & 0xFF);
      }
    }
    return row_.data();
  }

 private:
  const unsigned char* data_;
  int width_, stride_;
  bool grey_;
  std::vector<unsigned char> row_;
};

// Kept apart from anything with a destructor, as png_error leaves by longjmp.
bool WritePngRows(png_structp png, png_infop info, int width, int height, bool grey,
                  PngRows& rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Rows of paper repeat the row above: the Up filter makes them zeros, and
  // the fastest deflate packs those as well as the slowest does.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, rows.Row(y));
  png_write_end(png, info);
  return true;
}

}  // namespace

bool WritePngImage(cairo_surface_t* image, std::ostream& out) {
  cairo_surface_flush(image);
  if (cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(image) != CAIRO_FORMAT_RGB24)
    return false;
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  if (!data || width < 1 || height < 1) return false;
  const bool grey = AllGrey(data, width, height, stride);
  PngRows rows(data, width, stride, grey);

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  if (info) {
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    ok = WritePngRows(png, info, width, height, grey, rows);
  }
  png_destroy_write_struct(&png, info ? &info : nullptr);
  return ok && out.flush();
}

cairo_status_t WriteToStream(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::ostream*>(closure);
  out->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
  return *out ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

std::optional<OutputFormat> FormatFor(const std::filesystem::path& out) {
  const std::string ext = LowerAscii(out.extension().string());
  if (ext == ".png") return OutputFormat::Png;
  if (ext == ".pdf") return OutputFormat::Pdf;
  return std::nullopt;
}

Surface RenderImage(PageSize page, double pixelsPerInch, const DrawFunction& draw) {
  const int w = Pixels(page.widthInches, pixelsPerInch);
  const int h = Pixels(page.heightInches, pixelsPerInch);
  if (w > MaxPngSide || h > MaxPngSide) return nullptr;
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  Draw(surface.get(), pixelsPerInch, draw);
  cairo_surface_flush(surface.get());
  return surface;
}

WriteResult WriteDrawing(std::ostream& out, const std::string& name, OutputFormat format,
                         PageSize page, double pixelsPerInch, const DrawFunction& draw) {
  WriteResult result;
  const auto written = [&](cairo_status_t status) {
    result.ok = status == CAIRO_STATUS_SUCCESS && out.flush();
    if (!result.ok)
      result.error = name + ": " +
                     (status == CAIRO_STATUS_SUCCESS || status == CAIRO_STATUS_WRITE_ERROR
                          ? std::string("cannot be written")
                          : std::string(cairo_status_to_string(status)));
    return result;
  };
  if (format == OutputFormat::Pdf) {
    Surface surface(cairo_pdf_surface_create_for_stream(WriteToStream, &out, page.widthInches * 72,
                                                        page.heightInches * 72));
    Draw(surface.get(), 72, draw);
    cairo_surface_finish(surface.get());
    return written(cairo_surface_status(surface.get()));
  }
  // A long sheet would pass cairo's image limit; it is drawn smaller instead,
  // and the caller says so.
  const double longest = std::max(page.widthInches, page.heightInches);
  result.pixelsPerInch = std::min(pixelsPerInch, std::floor(MaxPngSide / longest));
  if (result.pixelsPerInch < 1) {
    result.error = name + ": the page is too long for a PNG image; write a PDF";
    return result;
  }
  Surface surface = RenderImage(page, result.pixelsPerInch, draw);
  if (!surface) {
    result.error = name + ": no memory for an image of that size";
    return result;
  }
  return written(WritePngImage(surface.get(), out) ? CAIRO_STATUS_SUCCESS
                                                   : CAIRO_STATUS_WRITE_ERROR);
}

WriteResult WriteDrawing(const std::filesystem::path& out, OutputFormat format, PageSize page,
                         double pixelsPerInch, const DrawFunction& draw) {
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  if (!file) {
    WriteResult result;
    result.error = out.string() + ": " + std::strerror(errno);
    return result;
  }
  return WriteDrawing(file, out.string(), format, page, pixelsPerInch, draw);
}

}  // namespace printing
