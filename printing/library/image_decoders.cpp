// The decoders behind DecodeImage: libpng for PNG, gdk-pixbuf for the
// photo formats, librsvg for drawings. Each hands its rows to the caller as
// grey laid over white and alpha, holding at most the one decoded copy the
// library makes.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <librsvg/rsvg.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>

#include "printing/library/picture_import.h"

namespace printing {
namespace {

// Rec. 601 luma, rounded.
std::uint8_t Luma(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  // The weights add up to 1000, so white stays white: (1000 * 255 + 500) / 1000 = 255. Pure red
  // gives (76245 + 500) / 1000 = 76.
  return static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

// A pixel of colour c at alpha a laid over white.
std::uint8_t OverWhite(std::uint32_t c, std::uint32_t a) {
  // Alpha 255 gives c back and alpha 0 gives 255. Black at alpha 128 gives (0 + 255 * 127 + 127) /
  // 255 = 127.
  return static_cast<std::uint8_t>((c * a + 255 * (255 - a) + 127) / 255);
}

// RGBA bytes (straight alpha) into the two rows the builder takes.
void RgbaRow(const std::uint8_t* rgba, int width, int channels, std::vector<std::uint8_t>& grey,
             std::vector<std::uint8_t>& alpha) {
  // Both rows are written by index, so the caller must have sized them to at least `width`.
  for (int x = 0; x < width; ++x) {
    const std::uint8_t* p = rgba + static_cast<std::ptrdiff_t>(x) * channels;
    // With three channels p[3] would be the next pixel's first byte, or lie past the last pixel,
    // so the pixel is taken as opaque.
    const std::uint32_t a = channels == 4 ? p[3] : 255;
    const std::size_t i = static_cast<std::size_t>(x);
    grey[i] = Luma(OverWhite(p[0], a), OverWhite(p[1], a), OverWhite(p[2], a));
    alpha[i] = static_cast<std::uint8_t>(a);
  }
}

// --- PNG ---------------------------------------------------------------

struct PngSource {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

struct PngFailure {
  std::string message;
};

// libpng expects exactly `length` bytes or no return at all. `at` never passes the size, so the
// subtraction cannot wrap: at 90 of 100 bytes, a request for 20 finds 10 left and fails.
void ReadPngBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (source->bytes.size() - source->at < length) png_error(png, "the file ends inside the image");
  std::memcpy(data, source->bytes.data() + source->at, length);
  source->at += length;
}

// Nothing with a destructor may live in this frame: the longjmp skips it.
[[noreturn]] void PngFailed(png_structp png, png_const_charp message) {
  // Copied into DecodePng's string before the jump, because libpng may have built the text in a
  // stack frame that the jump drops.
  static_cast<PngFailure*>(png_get_error_ptr(png))->message = message;
  png_longjmp(png, 1);
}

// libpng says "IDAT: CRC error" of a chunk; said here as "CRC error in IDAT".
std::string ChunkLast(const std::string& text) {
  // "IDAT: CRC error" has a colon and a space at 4 and 5, so the text from 6 on comes first. The
  // length test goes first to keep the indexing in range; a message without such a prefix comes
  // back unchanged.
  if (text.size() > 6 && text[4] == ':' && text[5] == ' ' &&
      std::all_of(text.begin(), text.begin() + 4,
                  [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }))
    return text.substr(6) + " in " + text.substr(0, 4);
  return text;
}

// Replaces libpng's default handler, which prints to stderr; after a warning decoding goes on.
void PngWarned(png_structp, png_const_charp) {}

// Frees both structs on each return from DecodePng, also after a longjmp, since it lives in that
// frame and not in the one jumped out of. It must not be copied: two copies would free the same
// structs twice.
struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

// Everything libpng's longjmp could skip lives in the caller's frame.
struct PngWork {
  std::vector<std::uint8_t> row, whole, grey, alpha;
  std::vector<png_bytep> pointers;
  // Set only when the size is refused, which lets DecodePng tell that from a libpng failure: both
  // come back as false.
  std::string sizeError;
};

// A libpng error in any call below lands at the setjmp and returns false, so the locals here must
// stay plain values. False can come after Begin and some rows have gone out; the picture is
// complete only on true.
bool ReadPngRows(png_structp png, png_infop info, ImageRows& rows, PngWork& work) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (!SizeAllowed(w, h, work.sizeError)) return false;
  // Every colour type as 8-bit RGBA.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  // Pixels of an image without transparency get alpha 255. Both branches below tell RgbaRow that
  // there are four channels, which depends on this.
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  // Must follow the transformations: only then does png_get_rowbytes count the converted row. An
  // 8-bit grey image 100 wide would otherwise give 100 bytes where png_read_row writes 400.
  png_read_update_info(png, info);
  const std::size_t width = w, stride = png_get_rowbytes(png, info);
  work.grey.resize(width);
  work.alpha.resize(width);
  rows.Begin(static_cast<int>(w), static_cast<int>(h), false);
  if (passes == 1) {
    work.row.resize(stride);
    for (png_uint_32 y = 0; y < h; ++y) {
      png_read_row(png, work.row.data(), nullptr);
      RgbaRow(work.row.data(), static_cast<int>(w), 4, work.grey, work.alpha);
      rows.Row(work.grey.data(), work.alpha.data());
    }
  } else {
    // An interlaced image is whole only after its last pass.
    work.whole.resize(stride * h);
    work.pointers.resize(h);
    // libpng goes back over the same rows in each pass, so every row needs a lasting address in
    // the one buffer.
    for (png_uint_32 y = 0; y < h; ++y) work.pointers[y] = work.whole.data() + stride * y;
    png_read_image(png, work.pointers.data());
    for (png_uint_32 y = 0; y < h; ++y) {
      RgbaRow(work.pointers[y], static_cast<int>(w), 4, work.grey, work.alpha);
      rows.Row(work.grey.data(), work.alpha.data());
    }
  }
  // Reads on to the end chunk, so a file cut off after its pixels still fails, though all its rows
  // have gone out.
  png_read_end(png, nullptr);
  return true;
}

// --- gdk-pixbuf ----------------------------------------------------------

struct ObjectUnref {
  void operator()(gpointer p) const { g_object_unref(p); }
};

// Carries the signal handler's verdict back to DecodeWithPixbuf.
struct SizeCheck {
  std::string error;
  bool refused = false;
};

// Called by the loader from within its write or close, once it knows the picture's size.
void OnSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
  auto* check = static_cast<SizeCheck*>(data);
  if (SizeAllowed(width, height, check->error)) return;
  // Decoded at one pixel instead, then refused.
  check->refused = true;
  gdk_pixbuf_loader_set_size(loader, 1, 1);
}

// Takes over `error` and frees it, so the text is copied first and the caller must not use the
// pointer again. A null error gives `fallback`. Final full stops and line ends go, since the text
// is set into longer messages.
std::string ErrorText(GError* error, const char* fallback) {
  std::string text = error && error->message ? error->message : fallback;
  if (error) g_error_free(error);
  while (!text.empty() && (text.back() == '.' || text.back() == '\n')) text.pop_back();
  return text;
}

// --- SVG -----------------------------------------------------------------

struct SurfaceDestroy {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};

}  // namespace

// Checks the size from the raw header, then sets libpng up and leaves the decoding to ReadPngRows.
bool DecodePng(std::span<const std::uint8_t> bytes, ImageRows& rows, std::string& error) {
  // The size from the header chunk, looked at before anything is made for it.
  constexpr std::size_t HeaderEnd = 8 + 8 + 8;
  // After the 8 signature bytes come the chunk's length, its type at 12, the width at 16 and the
  // height at 20, so 24 bytes are enough for all that is read here.
  if (bytes.size() < HeaderEnd || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
    error = "a damaged PNG image: no image header";
    return false;
  }
  // Big-endian, so 00 00 04 B0 gives 1200. Widened to 64 bits before the shift, so a first byte of
  // 0x80 or more stays a large positive number instead of turning negative.
  auto big32 = [&](std::size_t at) {
    return std::int64_t{bytes[at]} << 24 | std::int64_t{bytes[at + 1]} << 16 |
           std::int64_t{bytes[at + 2]} << 8 | bytes[at + 3];
  };
  if (!SizeAllowed(big32(16), big32(20), error)) return false;
  // libpng keeps this address, so it is declared before `reader` and destroyed after it.
  PngFailure failure{"out of memory"};
  PngReader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, PngFailed, PngWarned);
  // `info` stays null when either creation fails, so the one test below covers both.
  if (reader.png) reader.info = png_create_info_struct(reader.png);
  if (!reader.info) {
    error = "cannot read the PNG image: out of memory";
    return false;
  }
  // Starts at 0 because libpng reads the signature itself.
  PngSource source{bytes};
  png_set_read_fn(reader.png, &source, ReadPngBytes);
  // Chunks of text, ICC profiles and the like cannot ask for more than this.
  png_set_chunk_malloc_max(reader.png, 8 * 1024 * 1024);
  PngWork work;
  if (!ReadPngRows(reader.png, reader.info, rows, work)) {
    error = work.sizeError.empty() ? "a damaged PNG image: " + ChunkLast(failure.message)
                                   : work.sizeError;
    return false;
  }
  return true;
}

bool DecodeWithPixbuf(std::span<const std::uint8_t> bytes, const char* type, const char* what,
                      ImageRows& rows, std::string& error) {
  GError* gerror = nullptr;
  std::unique_ptr<GdkPixbufLoader, ObjectUnref> loader(
      gdk_pixbuf_loader_new_with_type(type, &gerror));
  if (!loader) {
    error = std::string("cannot read ") + what + " images here (" + ErrorText(gerror, "no loader") +
            "); install the gdk-pixbuf loader for them";
    return false;
  }
  SizeCheck check;
  // `check` is passed by address and must live until the loader is closed.
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(OnSizePrepared), &check);
  const bool written = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), &gerror);
  if (!written) {
    // A loader must be closed before its last reference goes, even after a failed write. This
    // call's own error is not asked for, because `gerror` already holds the first one.
    gdk_pixbuf_loader_close(loader.get(), nullptr);
    error = check.refused ? check.error
                          : std::string("a damaged ") + what +
                                " image: " + ErrorText(gerror, "it cannot be decoded");
    return false;
  }
  // Closing tells the loader that no more bytes come, so a file that ends too early can still fail
  // here.
  if (!gdk_pixbuf_loader_close(loader.get(), &gerror)) {
    error = check.refused ? check.error
                          : std::string("a damaged ") + what +
                                " image: " + ErrorText(gerror, "it cannot be decoded");
    return false;
  }
  // The one-pixel decode can succeed, so without this test a refused picture would pass as an
  // image of one dot.
  if (check.refused) {
    error = check.error;
    return false;
  }
  // For an animation, its first frame.
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  // The pixbuf belongs to the loader and is not unreferenced here. RgbaRow reads one byte per
  // channel, hence the test for 8 bits.
  if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
      gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB) {
    error = std::string("a damaged ") + what + " image: it holds no picture";
    return false;
  }
  const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  if (!SizeAllowed(w, h, error)) return false;
  if (channels != 3 && channels != 4) {
    error = std::string("a damaged ") + what + " image: it holds no picture";
    return false;
  }
  // Rows may be padded: five RGB pixels take 15 bytes but commonly lie 16 apart, so rows are
  // stepped by the stride and not by w * channels.
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const std::uint8_t* pixels = gdk_pixbuf_read_pixels(pixbuf);
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(w)), alpha(static_cast<std::size_t>(w));
  rows.Begin(w, h, false);
  for (int y = 0; y < h; ++y) {
    RgbaRow(pixels + static_cast<std::ptrdiff_t>(y) * stride, w, channels, grey, alpha);
    // Without an alpha channel the builder gets null instead of a row of 255s.
    rows.Row(grey.data(), channels == 4 ? alpha.data() : nullptr);
  }
  return true;
}

bool DecodeSvg(std::span<const std::uint8_t> bytes, ImageRows& rows, std::string& error) {
  GError* gerror = nullptr;
  // From memory with no base: a drawing cannot reach other files.
  std::unique_ptr<RsvgHandle, ObjectUnref> handle(
      rsvg_handle_new_from_data(bytes.data(), bytes.size(), &gerror));
  if (!handle) {
    error = "a damaged SVG drawing: " + ErrorText(gerror, "it cannot be read");
    return false;
  }
  gdouble width = 0, height = 0;
  // Fails when the drawing gives no size that converts to pixels. The viewBox then stands in: "0 0
  // 200 100" counts as 200 by 100, which is enough for the proportions.
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height)) {
    gboolean hasWidth = false, hasHeight = false, hasViewBox = false;
    RsvgLength w{}, h{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle.get(), &hasWidth, &w, &hasHeight, &h, &hasViewBox,
                                         &viewBox);
    if (!hasViewBox) {
      error = "an SVG drawing without a size or a viewBox: its proportions are not known";
      return false;
    }
    width = viewBox.width;
    height = viewBox.height;
  }
  // Written as a negated test so that a NaN is refused too.
  if (!(width > 0 && height > 0)) {
    error = "an SVG drawing of no size";
    return false;
  }
  // The receiver of the rows chooses the size in dots; an empty answer means it takes no drawing.
  const auto place = rows.DrawingPlace(width, height);
  if (!place) {
    error = "an SVG drawing is taken only as a picture's dots";
    return false;
  }
  // Drawn straight at the dots: each dot one pixel, stretched to the dot's
  // shape, so no resampling of a drawing made at another size.
  std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, place->width, place->height));
  cairo_t* cr = cairo_create(surface.get());
  // A 200 by 100 drawing placed on 400 by 100 dots is scaled by 2 across and 1 down. It has to
  // come before rendering, since the viewport is in the drawing's own units.
  cairo_scale(cr, place->width / width, place->height / height);
  const RsvgRectangle viewport{0, 0, width, height};
  const bool drawn = rsvg_handle_render_document(handle.get(), cr, &viewport, &gerror);
  // Read before the context is destroyed. A cairo context keeps its first error and takes over
  // that of a surface that could not be made, so this one status covers the creation too.
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (!drawn || status != CAIRO_STATUS_SUCCESS) {
    error = "the SVG drawing cannot be drawn: " + ErrorText(gerror, cairo_status_to_string(status));
    return false;
  }
  // Cairo requires a flush before its pixels are read directly.
  cairo_surface_flush(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(place->width)),
      alpha(static_cast<std::size_t>(place->width));
  rows.Begin(place->width, place->height, true);
  for (int y = 0; y < place->height; ++y) {
    // The stride counts bytes, so it is added before the cast. ARGB32 pixels are words in the
    // machine's own byte order, so the shifts below find alpha on top either way.
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < place->width; ++x) {
      // Premultiplied: laid over white by adding the white not covered.
      const std::uint32_t p = row[x], a = p >> 24;
      // Half-covered red, 0x80800000, has a = 128: r = 128 + 127 = 255, g = b = 127, and Luma
      // gives 165.
      const std::uint32_t r = ((p >> 16) & 0xFF) + 255 - a, g = ((p >> 8) & 0xFF) + 255 - a,
                          b = (p & 0xFF) + 255 - a;
      // A premultiplied channel should not exceed its alpha; the limit keeps one that does from
      // wrapping round in eight bits.
      grey[static_cast<std::size_t>(x)] =
          Luma(std::min(r, 255u), std::min(g, 255u), std::min(b, 255u));
      alpha[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(a);
    }
    rows.Row(grey.data(), alpha.data());
  }
  return true;
}

}  // namespace printing
