#include "printing/pages/page_output.h"

#include <cairo-pdf.h>
#include <png.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <csetjmp>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>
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

}  // namespace

std::uint32_t Luminance(std::uint32_t rgb) {
  const std::uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  // ITU-R BT.601's weights in 16 bits; they add up to 65536, so a grey is
  // itself.
  return (19595 * r + 38470 * g + 7471 * b + 32768) >> 16;
}

namespace {

// One row to grey, its pixels' luminance: no branch and no alias, so the
// compiler makes it a few vector instructions for many pixels.
#if defined(__GNUC__) && !defined(__clang__)
// GCC vectorizes at -O2 only loops cheaper than this one; clang does at -O2.
[[gnu::optimize("tree-vectorize", "vect-cost-model=dynamic")]]
#endif
void GreyRow(const std::uint32_t* __restrict in, unsigned char* __restrict out, int width) {
  for (int x = 0; x < width; ++x) {
    const std::uint32_t p = in[x];
    out[x] = static_cast<unsigned char>(
        (19595 * ((p >> 16) & 0xFF) + 38470 * ((p >> 8) & 0xFF) + 7471 * (p & 0xFF) + 32768) >> 16);
  }
}

// An image's pixels as the PNG's rows: grey, one byte a pixel, or RGB.
struct PngPixels {
  int width = 0, height = 0;
  bool grey = true;
  std::vector<unsigned char> bytes;  // row after row, no padding
};

PngPixels PixelsOf(cairo_surface_t* image, bool forceGrey) {
  PngPixels px;
  cairo_surface_flush(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  px.width = cairo_image_surface_get_width(image);
  px.height = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  px.grey = forceGrey || AllGrey(data, px.width, px.height, stride);
  const std::size_t channels = px.grey ? 1 : 3;
  px.bytes.resize(static_cast<std::size_t>(px.width) * static_cast<std::size_t>(px.height) *
                  channels);
  unsigned char* out = px.bytes.data();
  for (int y = 0; y < px.height; ++y) {
    const auto* in =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    if (px.grey) {
      GreyRow(in, out, px.width);
      out += px.width;
      continue;
    }
    for (int x = 0; x < px.width; ++x) {
      const std::uint32_t p = in[x];
      *out++ = static_cast<unsigned char>((p >> 16) & 0xFF);
      *out++ = static_cast<unsigned char>((p >> 8) & 0xFF);
      *out++ = static_cast<unsigned char>(p & 0xFF);
    }
  }
  return px;
}

// Kept apart from anything with a destructor, as png_error leaves by longjmp.
bool WritePngRows(png_structp png, png_infop info, const PngPixels& px) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(px.width), static_cast<png_uint_32>(px.height),
               8, px.grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Rows of paper repeat the row above: the Up filter makes them zeros, and
  // a page of labels is long runs of them and of paper between dots, which
  // run-length deflate packs about as well as the slowest does, and many
  // times faster.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_RLE);
  png_write_info(png, info);
  const std::size_t rowBytes = static_cast<std::size_t>(px.width) * (px.grey ? 1 : 3);
  for (int y = 0; y < px.height; ++y)
    png_write_row(png, px.bytes.data() + static_cast<std::size_t>(y) * rowBytes);
  png_write_end(png, info);
  return true;
}

bool EncodePng(const PngPixels& px, std::ostream& out) {
  if (px.width < 1 || px.height < 1) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  if (info) {
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    ok = WritePngRows(png, info, px);
  }
  png_destroy_write_struct(&png, info ? &info : nullptr);
  return ok && out.flush();
}

bool UsableImage(cairo_surface_t* image) {
  return cairo_surface_get_type(image) == CAIRO_SURFACE_TYPE_IMAGE &&
         cairo_image_surface_get_format(image) == CAIRO_FORMAT_RGB24 &&
         cairo_image_surface_get_data(image) != nullptr;
}

}  // namespace

bool WritePngImage(cairo_surface_t* image, std::ostream& out, bool grey) {
  cairo_surface_flush(image);
  if (!UsableImage(image)) return false;
  return EncodePng(PixelsOf(image, grey), out);
}

struct PngWriters::State {
  bool grey = false;
  std::mutex lock;
  std::condition_variable changed;
  struct Page {
    std::filesystem::path file;
    PngPixels pixels;
  };
  std::deque<Page> waiting;
  std::size_t busy = 0;
  std::size_t limit = 1;  // pages waiting or being written at most
  bool closing = false;
  std::string error;  // of the first page that failed
  std::vector<std::thread> threads;

  void Work() {
    std::unique_lock held(lock);
    for (;;) {
      changed.wait(held, [&] { return closing || !waiting.empty(); });
      if (waiting.empty()) return;
      Page page = std::move(waiting.front());
      waiting.pop_front();
      ++busy;
      held.unlock();
      std::string failed;
      {
        errno = 0;
        std::ofstream file(page.file, std::ios::binary | std::ios::trunc);
        if (!file || !EncodePng(page.pixels, file))
          failed = page.file.string() + ": " + std::strerror(errno ? errno : EIO);
      }
      page.pixels = {};
      held.lock();
      --busy;
      if (!failed.empty() && error.empty()) error = failed;
      changed.notify_all();
    }
  }
};

PngWriters::PngWriters(bool grey) : state_(std::make_unique<State>()) {
  state_->grey = grey;
  // Each thread takes address space for its stack and its own heap: under
  // a limit of address space the pages are written one at a time, here.
  rlimit limit{};
  const bool bounded = getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned count = bounded ? 0 : std::min(cores, 4u);
  state_->limit = count + 1;
  try {
    for (unsigned i = 0; i < count; ++i)
      state_->threads.emplace_back([s = state_.get()] { s->Work(); });
  } catch (const std::system_error&) {
    // As many as could be started; none, and Write packs each page itself.
  }
}

PngWriters::~PngWriters() {
  std::string ignored;
  Finish(ignored);
}

bool PngWriters::Write(const std::filesystem::path& file, Surface image, std::string& error) {
  if (!UsableImage(image.get())) {
    error = file.string() + ": no image to write";
    return false;
  }
  // Converted here, so that only its PNG rows wait: a quarter of its
  // pixels' bytes when grey, three quarters in colour.
  PngPixels pixels = PixelsOf(image.get(), state_->grey);
  image.reset();
  State& s = *state_;
  if (s.threads.empty()) {
    errno = 0;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out && EncodePng(pixels, out)) return true;
    error = file.string() + ": " + std::strerror(errno ? errno : EIO);
    s.error = error;
    return false;
  }
  std::unique_lock held(s.lock);
  s.changed.wait(held, [&] { return s.waiting.size() + s.busy < s.limit || !s.error.empty(); });
  if (!s.error.empty()) {
    error = s.error;
    return false;
  }
  s.waiting.push_back({file, std::move(pixels)});
  s.changed.notify_all();
  return true;
}

bool PngWriters::Finish(std::string& error) {
  State& s = *state_;
  {
    std::unique_lock held(s.lock);
    s.closing = true;
    s.changed.notify_all();
  }
  for (std::thread& t : s.threads) {
    if (t.joinable()) t.join();
  }
  s.threads.clear();
  if (s.error.empty()) return true;
  error = s.error;
  return false;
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
