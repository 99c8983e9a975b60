#include "printing/pages/page_output.h"

#include <cairo-pdf.h>
#include <png.h>
#include <sys/resource.h>
#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <csetjmp>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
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
    // Red, green and blue alike when each is the one beside it: a row's
    // differences gathered without a branch, so that it is a few vector
    // instructions for many pixels.
    std::uint32_t differ = 0;
    for (int x = 0; x < width; ++x) differ |= (row[x] ^ (row[x] >> 8)) & 0xFFFF;
    if (differ != 0) return false;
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

// One row to grey, each pixel's Luminance exactly.
void GreyRow(const std::uint32_t* in, unsigned char* out, int width) {
  int x = 0;
#if defined(__SSE2__)
  // Eight pixels at a time in sums of 16-bit products: blue and red are
  // one pair of a pixel's 32 bits, green the other, at half its weight and
  // doubled after (the products' factors are signed, and 38470 is not).
  const __m128i byteOfPair = _mm_set1_epi32(0x00FF00FF);
  const __m128i byteOfFour = _mm_set1_epi32(0xFF);
  const __m128i blueRed = _mm_set1_epi32((19595 << 16) | 7471);
  const __m128i halfGreen = _mm_set1_epi32(38470 / 2);
  const __m128i rounding = _mm_set1_epi32(32768);
  const auto four = [&](const std::uint32_t* at) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i br = _mm_madd_epi16(_mm_and_si128(p, byteOfPair), blueRed);
    const __m128i g = _mm_madd_epi16(_mm_and_si128(_mm_srli_epi32(p, 8), byteOfFour), halfGreen);
    return _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(br, _mm_slli_epi32(g, 1)), rounding), 16);
  };
  for (; x + 8 <= width; x += 8) {
    const __m128i words = _mm_packs_epi32(four(in + x), four(in + x + 4));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(words, words));
  }
#endif
  for (; x < width; ++x) out[x] = static_cast<unsigned char>(Luminance(in[x]));
}

// A page's pixels as the PNG's rows, each different row once. A page of
// labels is a few tens of different rows (paper, and the rows of the
// printer's dots), each repeated down its height, so a page waits for its
// writer in a few per cent of its pixels' memory.
struct PngPixels {
  int width = 0, height = 0;
  bool grey = true;       // one byte a pixel, else three (RGB)
  bool inverted = false;  // a byte is ink, not grey: the grey is 255 less it
  std::size_t rowBytes = 0;
  std::vector<unsigned char> rows;   // the different rows, one after another
  std::vector<std::uint32_t> order;  // for each row of the image, which of them it is

  const unsigned char* Row(int y) const {
    return rows.data() + order[static_cast<std::size_t>(y)] * rowBytes;
  }
  std::size_t Bytes() const { return rows.capacity() + order.capacity() * sizeof(std::uint32_t); }
};

// Gathers a page's rows into `px`, top to bottom, keeping each different
// one once.
class RowStore {
 public:
  // `memory`: rows of an earlier page, whose room is used again.
  RowStore(PngPixels& px, int width, int height, bool grey, bool inverted,
           std::vector<unsigned char> memory)
      : px_(px) {
    px.width = width, px.height = height, px.grey = grey, px.inverted = inverted;
    px.rowBytes = static_cast<std::size_t>(width) * (grey ? 1 : 3);
    px.rows = std::move(memory);
    px.rows.clear();
    px.order.reserve(static_cast<std::size_t>(height));
  }

  // The image's next row is the one above it again.
  void Again() { px_.order.push_back(px_.order.back()); }
  // The image's next row, `row` (its PNG bytes): kept unless the same row
  // was kept before. A hash holds a few rows at most, so that rows made to
  // clash cost a few comparisons each, and are kept as if they differed.
  void Add(const unsigned char* row) {
    const std::size_t n = px_.rowBytes;
    const std::uint64_t hash = Hash(row, n);
    const auto [first, last] = seen_.equal_range(hash);
    int compared = 0;
    for (auto at = first; at != last && compared < MostCompared; ++at, ++compared) {
      if (std::memcmp(px_.rows.data() + static_cast<std::size_t>(at->second) * n, row, n) == 0) {
        px_.order.push_back(at->second);
        return;
      }
    }
    const auto index = static_cast<std::uint32_t>(px_.rows.size() / n);
    px_.rows.insert(px_.rows.end(), row, row + n);
    if (compared < MostCompared) seen_.emplace(hash, index);
    px_.order.push_back(index);
  }

 private:
  static constexpr int MostCompared = 8;
  PngPixels& px_;
  std::unordered_multimap<std::uint64_t, std::uint32_t> seen_;

  // A row's bytes a word at a time, as FNV-1a does them a byte at a time,
  // in four lanes that do not wait for each other: rows that differ only
  // now and then fall together, and are told apart by their bytes.
  static std::uint64_t Hash(const unsigned char* row, std::size_t n) {
    constexpr std::uint64_t Prime = 1099511628211u;
    std::uint64_t lane[4] = {14695981039346656037u, 1, 2, 3};
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
      for (int k = 0; k < 4; ++k) {
        std::uint64_t word = 0;
        std::memcpy(&word, row + i + 8 * static_cast<std::size_t>(k), 8);
        lane[k] = (lane[k] ^ word) * Prime;
      }
    }
    std::uint64_t h = lane[0] ^ (lane[1] * 3) ^ (lane[2] * 5) ^ (lane[3] * 7);
    for (; i < n; ++i) h = (h ^ row[i]) * Prime;
    return h ^ (h >> 29);
  }
};

// An image's pixels as they stand once cairo has finished drawing them.
struct ImageRows {
  const unsigned char* data;
  int width, height, stride;

  explicit ImageRows(cairo_surface_t* image) {
    cairo_surface_flush(image);
    data = cairo_image_surface_get_data(image);
    width = cairo_image_surface_get_width(image);
    height = cairo_image_surface_get_height(image);
    stride = cairo_image_surface_get_stride(image);
  }
  const unsigned char* Row(int y) const { return data + static_cast<std::ptrdiff_t>(y) * stride; }
  // Whether row `y`'s first `bytes` are byte for byte the row above's.
  bool AsAbove(int y, std::size_t bytes) const {
    return y > 0 && std::memcmp(Row(y), Row(y - 1), bytes) == 0;
  }
};

// The pixels of an RGB24 image as the PNG's rows: grey, or RGB.
PngPixels PixelsOf(cairo_surface_t* image, bool forceGrey, std::vector<unsigned char> memory) {
  PngPixels px;
  const ImageRows in(image);
  const bool grey = forceGrey || AllGrey(in.data, in.width, in.height, in.stride);
  RowStore store(px, in.width, in.height, grey, false, std::move(memory));
  const std::size_t inBytes = static_cast<std::size_t>(in.width) * 4;
  std::vector<unsigned char> converted(px.rowBytes);
  for (int y = 0; y < in.height; ++y) {
    if (in.AsAbove(y, inBytes)) {
      store.Again();
      continue;
    }
    const auto* row = reinterpret_cast<const std::uint32_t*>(in.Row(y));
    unsigned char* out = converted.data();
    if (grey) {
      GreyRow(row, out, in.width);
    } else {
      for (int x = 0; x < in.width; ++x) {
        const std::uint32_t p = row[x];
        *out++ = static_cast<unsigned char>((p >> 16) & 0xFF);
        *out++ = static_cast<unsigned char>((p >> 8) & 0xFF);
        *out++ = static_cast<unsigned char>(p & 0xFF);
      }
    }
    store.Add(converted.data());
  }
  return px;
}

// The pixels of an A8 image of ink as the PNG's rows.
PngPixels InkPixels(cairo_surface_t* image, std::vector<unsigned char> memory) {
  PngPixels px;
  const ImageRows in(image);
  RowStore store(px, in.width, in.height, true, true, std::move(memory));
  const auto bytes = static_cast<std::size_t>(in.width);
  for (int y = 0; y < in.height; ++y) {
    if (in.AsAbove(y, bytes)) {
      store.Again();
    } else {
      store.Add(in.Row(y));
    }
  }
  return px;
}

// The image's pixels as the PNG's rows, in `memory`'s room when it has it.
PngPixels PngPixelsOf(cairo_surface_t* image, bool forceGrey,
                      std::vector<unsigned char> memory = {}) {
  return cairo_image_surface_get_format(image) == CAIRO_FORMAT_A8
             ? InkPixels(image, std::move(memory))
             : PixelsOf(image, forceGrey, std::move(memory));
}

// Kept apart from anything with a destructor, as png_error leaves by longjmp.
bool WritePngRows(png_structp png, png_infop info, const PngPixels& px) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(px.width), static_cast<png_uint_32>(px.height),
               8, px.grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // A page of labels is rows that repeat, the row above or one a few rows
  // up, and long runs of paper: the fastest deflate finds them as they are,
  // and no filter is the least work. (The Up filter with run-length deflate
  // took a quarter to two fifths more time for files up to three times the
  // size.)
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  // libpng turns each row it is given in a copy of its own.
  if (px.inverted) png_set_invert_mono(png);
  for (int y = 0; y < px.height; ++y) png_write_row(png, px.Row(y));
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
  if (cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_data(image) == nullptr)
    return false;
  const cairo_format_t format = cairo_image_surface_get_format(image);
  return format == CAIRO_FORMAT_RGB24 || format == CAIRO_FORMAT_A8;
}

bool WriteFile(const std::filesystem::path& file, const PngPixels& pixels, std::string& error) {
  errno = 0;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (out && EncodePng(pixels, out)) return true;
  error = file.string() + ": " + std::strerror(errno ? errno : EIO);
  return false;
}

// Writers at most: a page waiting costs its rows only, a few per cent of its
// pixels, and a page takes a few times as long to pack as to draw.
constexpr unsigned MaxWriters = 8;

}  // namespace

bool WritePngImage(cairo_surface_t* image, std::ostream& out, bool grey) {
  cairo_surface_flush(image);
  if (!UsableImage(image)) return false;
  return EncodePng(PngPixelsOf(image, grey), out);
}

struct PngWriters::State {
  bool grey = false;
  std::mutex lock;
  std::condition_variable ready;  // a page waits, or the writers are to end
  std::condition_variable done;   // a page is written
  struct Page {
    std::filesystem::path file;
    PngPixels pixels;
  };
  std::deque<Page> waiting;
  std::size_t busy = 0;
  std::size_t limit = 1;  // pages waiting or being written at most
  std::size_t held = 0;   // bytes of their rows
  bool closing = false;
  std::string error;  // of the first page that failed
  Surface spare;      // the image the last page was drawn on, to draw on again
  std::vector<std::vector<unsigned char>> memory;  // of rows written, to gather more in
  std::vector<std::thread> threads;

  // Whether a page of `bytes` more may wait, as the lock is held: the
  // writers are not all busy, and the pages held stay within their memory
  // (a page of few repeated rows costs its whole pixels).
  bool Room(std::size_t bytes) const {
    const std::size_t pages = waiting.size() + busy;
    return pages == 0 || (pages < limit && held + bytes <= HeldBytes);
  }
  static constexpr std::size_t HeldBytes = 4u << 20;

  void Work() {
    std::unique_lock locked(lock);
    for (;;) {
      ready.wait(locked, [&] { return closing || !waiting.empty(); });
      if (waiting.empty()) return;
      Page page = std::move(waiting.front());
      waiting.pop_front();
      ++busy;
      locked.unlock();
      std::string failed;
      WriteFile(page.file, page.pixels, failed);
      const std::size_t bytes = page.pixels.Bytes();
      locked.lock();
      if (memory.size() < limit) memory.push_back(std::move(page.pixels.rows));
      page.pixels = {};
      --busy;
      held -= bytes;
      if (!failed.empty() && error.empty()) error = failed;
      done.notify_one();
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
  const unsigned count = bounded ? 0 : std::min(cores, MaxWriters);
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

Surface PngWriters::Blank(cairo_format_t format, int width, int height) {
  Surface image = std::move(state_->spare);
  if (image && cairo_image_surface_get_format(image.get()) == format &&
      cairo_image_surface_get_width(image.get()) == width &&
      cairo_image_surface_get_height(image.get()) == height)
    return image;
  image.reset(cairo_image_surface_create(format, width, height));
  if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return image;
}

bool PngWriters::Write(const std::filesystem::path& file, Surface image, std::string& error) {
  if (!UsableImage(image.get())) {
    error = file.string() + ": no image to write";
    return false;
  }
  State& s = *state_;
  // Gathered here, so that only its rows wait and the image is drawn on
  // again at once.
  std::vector<unsigned char> room;
  {
    std::lock_guard locked(s.lock);
    if (!s.memory.empty()) {
      room = std::move(s.memory.back());
      s.memory.pop_back();
    }
  }
  PngPixels pixels = PngPixelsOf(image.get(), s.grey, std::move(room));
  s.spare = std::move(image);
  if (s.threads.empty()) {
    if (WriteFile(file, pixels, error)) return true;
    s.error = error;
    return false;
  }
  const std::size_t bytes = pixels.Bytes();
  std::unique_lock locked(s.lock);
  s.done.wait(locked, [&] { return s.Room(bytes) || !s.error.empty(); });
  if (!s.error.empty()) {
    error = s.error;
    return false;
  }
  s.held += bytes;
  s.waiting.push_back({file, std::move(pixels)});
  s.ready.notify_one();
  return true;
}

bool PngWriters::Finish(std::string& error) {
  State& s = *state_;
  {
    std::unique_lock locked(s.lock);
    s.closing = true;
    s.ready.notify_all();
  }
  for (std::thread& t : s.threads) {
    if (t.joinable()) t.join();
  }
  s.threads.clear();
  s.spare.reset();
  s.memory.clear();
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
