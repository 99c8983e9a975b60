/*
 * Recognises an image by its first bytes, decodes it to rows of grey and alpha, and reduces those
 * to a fixed grid of dots. DecodeImage picks the decoder, which gives the size to Begin and then
 * each line to Row of an ImageRows. PictureBuilder averages across each row as it comes; Finish
 * averages down the rows, picks the dots by threshold or dithering, and empties the buffers, so it
 * belongs after the last row. ImageCollector takes the same calls but keeps the pixels, and
 * MakePicture feeds such an image to a builder. PBM and gdk-pixbuf sizes are checked before pixels
 * are allocated.
 */
#include "printing/library/picture_import.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace printing {
namespace {

constexpr std::string_view TakenFormats = "PNG, JPEG, GIF, BMP, TIFF, WebP, SVG or PBM";

std::string SizeText(std::int64_t w, std::int64_t h) {
  return std::to_string(w) + " x " + std::to_string(h) + " pixels";
}

enum class Decoder { Png, Pbm, Pixbuf, None };

// The first bytes of a format: those taken, and some others, so that a file
// refused is told by what it is.
struct Signature {
  std::size_t at;
  std::string_view bytes;
  const char* name;
  Decoder decoder;
  // A Pixbuf entry needs both of these: WholeRiff makes a string_view of `what`, and DecodeImage
  // puts it in messages.
  const char* pixbufType = nullptr;
  const char* what = nullptr;

  bool Matches(std::span<const std::uint8_t> b) const {
    return b.size() >= at + bytes.size() &&
           std::memcmp(b.data() + at, bytes.data(), bytes.size()) == 0;
  }
};

using namespace std::string_view_literals;
// The sv suffix keeps zero bytes that would end a plain C string: the TIFF signature "II*\0"sv is
// 4 bytes long, not 3. The first entry that matches decides.
const Signature Signatures[] = {
    {0, "\x89PNG\r\n\x1A\n"sv, "a PNG image", Decoder::Png},
    {0, "P1"sv, "a PBM image", Decoder::Pbm},
    {0, "P4"sv, "a PBM image", Decoder::Pbm},
    {0, "\xFF\xD8\xFF"sv, "a JPEG image", Decoder::Pixbuf, "jpeg", "JPEG"},
    {0, "GIF87a"sv, "a GIF image", Decoder::Pixbuf, "gif", "GIF"},
    {0, "GIF89a"sv, "a GIF image", Decoder::Pixbuf, "gif", "GIF"},
    {0, "BM"sv, "a BMP image", Decoder::Pixbuf, "bmp", "BMP"},
    {0, "II*\0"sv, "a TIFF image", Decoder::Pixbuf, "tiff", "TIFF"},
    {0, "MM\0*"sv, "a TIFF image", Decoder::Pixbuf, "tiff", "TIFF"},
    {8, "WEBP"sv, "a WebP image", Decoder::Pixbuf, "webp", "WebP"},
    {0, "P2"sv, "a PGM image", Decoder::None},
    {0, "P5"sv, "a PGM image", Decoder::None},
    {0, "P3"sv, "a PPM image", Decoder::None},
    {0, "P6"sv, "a PPM image", Decoder::None},
    {0, "%PDF"sv, "a PDF document", Decoder::None},
    {0, "%!PS"sv, "a PostScript document", Decoder::None},
    {0, "8BPS"sv, "a Photoshop image", Decoder::None},
    {0, "gimp xcf"sv, "a GIMP image", Decoder::None},
    {0, "\0\0\1\0"sv, "an icon (ICO)", Decoder::None},
    {4, "ftypheic"sv, "a HEIC image", Decoder::None},
    {4, "ftypavif"sv, "an AVIF image", Decoder::None},
    {0, "\0\0\0\x0CjP  "sv, "a JPEG 2000 image", Decoder::None},
    {0, "PK\3\4"sv, "a ZIP archive", Decoder::None},
};

// A WebP file is one RIFF chunk whose size comes first; gdk-pixbuf's loader
// takes one cut short as whole, blank where it ends.
bool WholeRiff(const Signature& s, std::span<const std::uint8_t> b) {
  if (std::string_view(s.what) != "WebP") return true;
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0) return false;
  const std::uint64_t size = std::uint64_t{b[4]} | std::uint64_t{b[5]} << 8 |
                             std::uint64_t{b[6]} << 16 | std::uint64_t{b[7]} << 24;
  // The stated size leaves out the 8 bytes of tag and size before it, so 100 needs a file of 108.
  // In 64 bits the sum cannot wrap, and bytes after the chunk are accepted.
  return b.size() >= size + 8;
}

// Lowest byte first: 34 12 gives 0x1234. Neither this nor Be checks bounds, so the caller must
// know that at + bytes is within the file, and 4 bytes is the most that fits.
std::uint32_t Le(std::span<const std::uint8_t> b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes; i-- > 0;) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return v;
}
// Highest byte first: the same 34 12 gives 0x3412.
std::uint32_t Be(std::span<const std::uint8_t> b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return v;
}

// The size a photo's header gives, looked at before its decoder allocates
// for it (gdk-pixbuf's loaders trust their headers). True when it is taken
// or the header does not say; `error` tells why not.
bool HeaderSizeAllowed(std::string_view what, std::span<const std::uint8_t> b, std::string& error) {
  const std::string damaged = "a damaged " + std::string(what) + " image: ";
  if (what == "BMP") {
    // 26 bytes reach the end of the height field at 22 to 25; the palette count, further on, has
    // its own size test.
    if (b.size() < 26) return true;  // the loader tells what is missing
    const std::uint32_t header = Le(b, 14, 4);
    if (header != 12 && header != 16 && header != 40 && header != 52 && header != 56 &&
        header != 64 && header != 108 && header != 124) {
      error = damaged + "a header of " + std::to_string(header) + " bytes";
      return false;
    }
    // The loader keeps every byte up to where it is told the pixels begin.
    if (Le(b, 10, 4) > b.size()) {
      error = damaged + "its pixels begin past its end";
      return false;
    }
    // Its palette, which the loader makes room for as the header says.
    if (header >= 40 && b.size() >= 50 && std::uint64_t{Le(b, 46, 4)} * 4 > b.size()) {
      error = damaged + "a palette of " + std::to_string(Le(b, 46, 4)) +
              " colours, longer than the file";
      return false;
    }
    // The 12-byte header holds its sides in 2 bytes each, the longer ones in 4 signed bytes.
    if (header == 12) return SizeAllowed(Le(b, 18, 2), Le(b, 20, 2), error);
    // A negative height means rows stored from the top, so its magnitude counts, taken in 64 bits
    // where 2147483648 fits. A negative width stays negative and is refused.
    const auto h = static_cast<std::int32_t>(Le(b, 22, 4));
    return SizeAllowed(static_cast<std::int32_t>(Le(b, 18, 4)),
                       h == INT32_MIN ? std::int64_t{1} << 31 : std::abs(std::int64_t{h}), error);
  }
  if (what == "GIF") return b.size() < 10 || SizeAllowed(Le(b, 6, 2), Le(b, 8, 2), error);
  if (what == "WebP" && b.size() >= 30) {
    // VP8X stores each side less one in 3 bytes: 7F 02 00 is 639, so 640 pixels.
    if (std::memcmp(b.data() + 12, "VP8X", 4) == 0)
      return SizeAllowed(Le(b, 24, 3) + 1, Le(b, 27, 3) + 1, error);
    if (std::memcmp(b.data() + 12, "VP8L", 4) == 0) {
      // VP8L packs both sides, less one each, into 14 bits apiece, with the width lowest.
      const std::uint32_t bits = Le(b, 21, 4);
      return SizeAllowed((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1, error);
    }
    // The lossy form stores the sides themselves in 14 bits, so a stored 0 is refused; the two
    // bits over each are scaling and are masked off.
    if (std::memcmp(b.data() + 12, "VP8 ", 4) == 0)
      return SizeAllowed(Le(b, 26, 2) & 0x3FFF, Le(b, 28, 2) & 0x3FFF, error);
    return true;
  }
  if (what == "JPEG") {
    // The markers up to the first frame header, which holds the size.
    for (std::size_t at = 2; at + 9 <= b.size();) {
      // Without 0xFF here the chain of markers is lost, and the verdict is left to the decoder.
      if (b[at] != 0xFF) return true;
      const std::uint8_t marker = b[at + 1];
      // A marker may be preceded by extra 0xFF bytes, so these are stepped over singly.
      if (marker == 0xFF) {
        ++at;
        continue;
      }
      // C0 to CF are frame headers except C4, C8 and CC. The marker is followed by 2 bytes of
      // length and 1 of precision, which puts the height at 5 and the width at 7.
      if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
        return SizeAllowed(Be(b, at + 7, 2), Be(b, at + 5, 2), error);
      // The length counts its own two bytes but not the marker's: 16 moves on by 18. Even a length
      // of 0 moves on by 2, so the loop ends.
      at += 2 + Be(b, at + 2, 2);
    }
  }
  return true;
}

// SVG is text: an XML declaration, a comment or the <svg element first, and
// the element within the first few kilobytes.
bool LooksLikeSvg(std::span<const std::uint8_t> bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()),
                        std::min<std::size_t>(bytes.size(), 4096));
  // A UTF-8 byte order mark would stand before the '<' and make the test for it fail.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos || text[start] != '<') return false;
  return text.find("<svg") != std::string_view::npos;
}

// One dimension of the area average: for each of `to` cells, the weights of
// the `from` pixels it covers.
struct Span1D {
  int first = 0;
  std::vector<double> weights;  // of pixels first, first + 1, ...
};

// Each cell covers from / to pixels, and each weight is an overlap divided by that, so a cell's
// weights add up to about 1 and even grey keeps its level. From 3 pixels to 2 cells the step is
// 1.5: cell 0 takes pixel 0 with 2/3 and pixel 1 with 1/3. Enlarging works too: from 1 to 2, both
// cells take pixel 0 with weight 1. `to` must be at least 1.
std::vector<Span1D> CoverageSpans(int from, int to) {
  std::vector<Span1D> spans(static_cast<std::size_t>(to));
  const double step = static_cast<double>(from) / to;
  for (int i = 0; i < to; ++i) {
    const double a = i * step, b = (i + 1) * step;
    Span1D& s = spans[static_cast<std::size_t>(i)];
    // Rounding in a and b could name a pixel past the end, so both ends of the span are held
    // within `from`.
    s.first = std::min(static_cast<int>(std::floor(a)), from - 1);
    const int last = std::min(static_cast<int>(std::ceil(b)), from) - 1;
    for (int p = s.first; p <= last; ++p) {
      const double overlap = std::min<double>(p + 1, b) - std::max<double>(p, a);
      s.weights.push_back(std::max(overlap, 0.0) / step);
    }
  }
  return spans;
}

// PBM header fields: whitespace and comments ("#" to the line end) between them.
struct PbmCursor {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;

  void SkipSpaceAndComments() {
    while (at < bytes.size()) {
      const std::uint8_t c = bytes[at];
      if (c == '#') {
        while (at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\r') ++at;
      } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        ++at;
      } else {
        return;
      }
    }
  }
  std::optional<std::int64_t> Number() {
    SkipSpaceAndComments();
    std::int64_t value = 0;
    std::size_t digits = 0;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') {
      // Beyond any size taken; stop counting before it can overflow.
      if (value < 1'000'000'000) value = value * 10 + (bytes[at] - '0');
      // Digits no longer counted are still passed over, so the cursor stops right after the
      // number, where DecodePbm looks for the raw form's space.
      ++at;
      ++digits;
    }
    if (digits == 0) return std::nullopt;
    return value;
  }
};

bool IsPbmSpace(std::uint8_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

bool SizeAllowed(std::int64_t w, std::int64_t h, std::string& error) {
  if (w < 1 || h < 1) {
    error = "the image has no pixels (" + SizeText(w, h) + ")";
    return false;
  }
  // The sides are tested before the product, which is thus formed only from bounded numbers and
  // cannot overflow.
  if (w > MaxImageSide || h > MaxImageSide || w * h > MaxImagePixels) {
    error = "the image is too large (" + SizeText(w, h) + "; at most " +
            std::to_string(MaxImageSide) + " on a side and " + std::to_string(MaxImagePixels) +
            " in all)";
    return false;
  }
  return true;
}

std::optional<Placement> PictureBuilder::DrawingPlace(double width, double height) const {
  // The same answer that PlaceImage gives for a stretched image.
  if (options_.stretch) return Placement{};
  // The drawing's units as square pixels, each side at least one.
  const int w = static_cast<int>(std::clamp(std::lround(width), 1L, long{MaxImageSide}));
  const int h = static_cast<int>(std::clamp(std::lround(height), 1L, long{MaxImageSide}));
  return PlaceImage(w, h, false);
}

void PictureBuilder::Begin(int width, int height, bool drawnInDots) {
  width_ = width;
  height_ = height;
  row_ = 0;
  drawn_ = drawnInDots;
  if (drawnInDots) {
    // One pixel is already one dot, so the size is kept and only centred; it must not exceed the
    // picture's.
    placement_ = {(PictureWidth - width) / 2, (PictureHeight - height) / 2, width, height};
  } else {
    placement_ = PlaceImage(width, height, options_.stretch);
  }
  columns_.clear();
  for (const Span1D& s : CoverageSpans(width, placement_.width))
    columns_.push_back({s.first, s.weights});
  // The buffers have the image's height but the placement's width: an image 4000 wide placed 60
  // wide keeps 60 numbers a row. The height is reduced in Finish.
  const std::size_t cells =
      static_cast<std::size_t>(height) * static_cast<std::size_t>(placement_.width);
  paper_.assign(cells, 0);
  // Row skips the shape while this is empty. Zero stands for opaque, so rows that come without
  // alpha count as full shape.
  if (options_.alpha == AlphaRule::Shape) shape_.assign(cells, 0);
}

void PictureBuilder::Row(const std::uint8_t* grey, const std::uint8_t* alpha) {
  // The buffers hold height_ rows, so a row too many is dropped rather than written past their
  // end.
  if (row_ >= height_) return;
  const std::size_t w = static_cast<std::size_t>(placement_.width);
  double* paper = paper_.data() + static_cast<std::size_t>(row_) * w;
  for (std::size_t x = 0; x < w; ++x) {
    const Span& s = columns_[x];
    double sum = 0;
    for (std::size_t k = 0; k < s.weights.size(); ++k)
      sum += s.weights[k] * grey[s.first + static_cast<int>(k)];
    paper[x] = sum;
  }
  // Alpha is turned over so that opaque is 0, dark as ink, and clear is 255, light as paper;
  // Finish can then treat shape_ and paper_ alike.
  if (alpha && !shape_.empty()) {
    double* shape = shape_.data() + static_cast<std::size_t>(row_) * w;
    for (std::size_t x = 0; x < w; ++x) {
      const Span& s = columns_[x];
      double sum = 0;
      for (std::size_t k = 0; k < s.weights.size(); ++k)
        sum += s.weights[k] * (255 - alpha[s.first + static_cast<int>(k)]);
      shape[x] = sum;
    }
  }
  for (int x = 0; x < width_; ++x) {
    // These tests use the original pixels, not the averages. Only alpha of 250 or more widens the
    // range of greys, so the blended edges of a shape do not pass for a second colour.
    const int a = alpha ? alpha[x] : 255;
    if (a < 128) transparent_ = true;
    if (a >= 250) {
      opaqueLow_ = std::min<int>(opaqueLow_, grey[x]);
      opaqueHigh_ = std::max<int>(opaqueHigh_, grey[x]);
    }
  }
  ++row_;
}

ImportedPicture PictureBuilder::Finish() {
  ImportedPicture out;
  const Placement p = placement_;
  out.placement = p;
  out.imageWidth = width_;
  out.imageHeight = height_;
  out.drawn = drawn_;
  // A picture of one colour (or none opaque) on transparency is its alpha.
  constexpr int OneColour = 48;
  // Low over high means that no opaque pixel was seen. Opaque greys from 30 to 78 still count as
  // one colour, from 30 to 79 they do not.
  out.shapeFromAlpha = options_.alpha == AlphaRule::Shape && transparent_ &&
                       (opaqueLow_ > opaqueHigh_ || opaqueHigh_ - opaqueLow_ <= OneColour);
  const std::vector<double>& narrow = out.shapeFromAlpha ? shape_ : paper_;
  // Row has weighted the columns; weighting the rows in the same way completes the average over
  // each cell's rectangle.
  const auto spans = CoverageSpans(height_, p.height);
  std::vector<double> cells(static_cast<std::size_t>(p.width * p.height));
  for (int y = 0; y < p.height; ++y) {
    const Span1D& s = spans[static_cast<std::size_t>(y)];
    for (int x = 0; x < p.width; ++x) {
      double sum = 0;
      for (std::size_t k = 0; k < s.weights.size(); ++k)
        sum += s.weights[k] *
               narrow[static_cast<std::size_t>((s.first + static_cast<int>(k)) * p.width + x)];
      // Rounded weights can add up to a little over 1, and the cast to a byte further on needs
      // values within 0 to 255.
      cells[static_cast<std::size_t>(y * p.width + x)] = std::clamp(sum, 0.0, 255.0);
    }
  }
  // `narrow` refers to one of these two and must not be used from here on.
  paper_ = {};
  shape_ = {};

  int dots = 0;
  auto set = [&](int x, int y) {
    SetDotIn(out.dots, p.x + x, p.y + y);
    ++dots;
  };
  if (options_.dither) {
    // The levels are inverted before any error is spread, so the errors belong to the inverted
    // picture: 40 becomes 215.
    if (options_.invert) {
      for (double& c : cells) c = 255 - c;
    }
    // Floyd-Steinberg, inside the placement only: the empty border takes no error.
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        const std::size_t i = static_cast<std::size_t>(y * p.width + x);
        const double value = cells[i];
        // A level of 100 is shown as 0, a dot, and leaves an error of 100: 43.75 goes right, 18.75
        // below left, 31.25 below and 6.25 below right. The neighbours turn lighter, which makes
        // dots there less likely.
        const double shown = value < 128 ? 0 : 255;
        if (shown == 0) set(x, y);
        const double err = value - shown;
        auto spread = [&](int dx, int dy, double share) {
          const int nx = x + dx, ny = y + dy;
          // Shares that fall outside are dropped. ny needs no lower test, as dy is 0 or 1.
          if (nx < 0 || nx >= p.width || ny >= p.height) return;
          cells[static_cast<std::size_t>(ny * p.width + nx)] += err * share;
        };
        spread(1, 0, 7.0 / 16);
        spread(-1, 1, 3.0 / 16);
        spread(0, 1, 5.0 / 16);
        spread(1, 1, 1.0 / 16);
      }
    }
  } else {
    std::vector<std::uint8_t> levels(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i)
      levels[i] = static_cast<std::uint8_t>(std::lround(cells[i]));
    if (options_.threshold) {
      out.threshold = *options_.threshold;
    } else {
      std::array<std::uint32_t, 256> histogram{};
      for (std::uint8_t v : levels) ++histogram[v];
      out.threshold = OtsuThreshold(histogram);
    }
    // Inverted, the same grey level splits the other way: what would not be
    // a dot is one.
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        // A level equal to the threshold is light: at 128, 127 is dark and 128 is not.
        const bool dark = levels[static_cast<std::size_t>(y * p.width + x)] < out.threshold;
        if (dark != options_.invert) set(x, y);
      }
    }
  }
  out.noDots = dots == 0;
  // Counted within the placement, so an empty border does not keep this from being true.
  out.allDots = dots == p.width * p.height;
  return out;
}

ImportedPicture MakePicture(const GreyImage& image, const ImportOptions& options) {
  PictureBuilder builder(options);
  builder.Begin(image.width, image.height, false);
  const std::size_t w = static_cast<std::size_t>(image.width);
  for (int y = 0; y < image.height; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * w;
    // An empty alpha vector means an image without transparency, which Row is told by a null
    // pointer.
    builder.Row(image.grey.data() + at, image.alpha.empty() ? nullptr : image.alpha.data() + at);
  }
  return builder.Finish();
}

// Goes through the signatures and then SVG in the same order as DecodeImage, so the name agrees
// with the decoder chosen.
std::optional<std::string> ImageFormatName(std::span<const std::uint8_t> bytes) {
  for (const Signature& s : Signatures)
    if (s.Matches(bytes)) return std::string(s.name);
  if (LooksLikeSvg(bytes)) return std::string("an SVG drawing");
  return std::nullopt;
}

bool DecodeImage(std::span<const std::uint8_t> bytes, ImageRows& rows, std::string& error) {
  for (const Signature& s : Signatures) {
    // After a match each path returns, so a file that begins like one format is not tried as
    // another when its decoder fails.
    if (!s.Matches(bytes)) continue;
    switch (s.decoder) {
      case Decoder::Png:
        return DecodePng(bytes, rows, error);
      case Decoder::Pbm:
        return DecodePbm(bytes, rows, error);
      case Decoder::Pixbuf:
        if (!WholeRiff(s, bytes)) {
          error = std::string("a damaged ") + s.what + " image: the file ends inside it";
          return false;
        }
        if (!HeaderSizeAllowed(s.what, bytes, error)) return false;
        return DecodeWithPixbuf(bytes, s.pixbufType, s.what, rows, error);
      case Decoder::None:
        break;
    }
    error = std::string(s.name) + ", not an image this takes (" + std::string(TakenFormats) + ")";
    return false;
  }
  if (LooksLikeSvg(bytes)) return DecodeSvg(bytes, rows, error);
  error = "not an image this takes (" + std::string(TakenFormats) + ")";
  return false;
}

namespace {

// Rows kept whole, for a look at the pixels.
class ImageCollector : public ImageRows {
 public:
  // Rows are kept at the image's own size, so there is no place in dots to offer.
  std::optional<Placement> DrawingPlace(double, double) const override { return std::nullopt; }
  void Begin(int width, int height, bool) override {
    image.width = width;
    image.height = height;
    image.grey.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  }
  void Row(const std::uint8_t* grey, const std::uint8_t* alpha) override {
    const std::size_t w = static_cast<std::size_t>(image.width);
    // Alpha may first come after some rows, whose pixels are then filled in as opaque. This has to
    // precede the insertion of this row's grey, while grey.size() still counts the earlier pixels
    // only. Alpha thus stays either empty or as long as grey.
    if (alpha && image.alpha.empty()) image.alpha.assign(image.grey.size(), 255);
    image.grey.insert(image.grey.end(), grey, grey + w);
    if (alpha)
      image.alpha.insert(image.alpha.end(), alpha, alpha + w);
    else if (!image.alpha.empty())
      image.alpha.insert(image.alpha.end(), w, 255);
  }
  GreyImage image;
};

}  // namespace

std::optional<GreyImage> ReadImage(std::span<const std::uint8_t> bytes, std::string& error) {
  ImageCollector collector;
  if (!DecodeImage(bytes, collector, error)) return std::nullopt;
  // A member is not moved implicitly on return, so without std::move the pixels would be copied.
  return std::move(collector.image);
}

bool DecodePbm(std::span<const std::uint8_t> bytes, ImageRows& rows, std::string& error) {
  if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '1' && bytes[1] != '4')) {
    error = "not a PBM image";
    return false;
  }
  const bool plain = bytes[1] == '1';
  PbmCursor cur{bytes, 2};
  const auto w = cur.Number();
  const auto h = cur.Number();
  if (!w || !h) {
    error = "a damaged PBM image (no width and height)";
    return false;
  }
  if (!SizeAllowed(*w, *h, error)) return false;
  // A file too short for its pixels is refused before they are allocated:
  // the plain form takes a byte a pixel at least, the raw form whole rows.
  const std::size_t rowBytes = static_cast<std::size_t>((*w + 7) / 8);
  // A raw image of 10 by 3 has 2 bytes a row and needs 2 * 3 + 1 = 7, the 1 being the space after
  // the height.
  const std::size_t needed =
      plain ? static_cast<std::size_t>(*w * *h) : rowBytes * static_cast<std::size_t>(*h) + 1;
  if (bytes.size() - cur.at < needed) {
    error = plain ? "the PBM image ends before its last pixel"
                  : "the PBM image ends before its last row";
    return false;
  }
  const int width = static_cast<int>(*w), height = static_cast<int>(*h);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width));

  if (plain) {
    // Checked whole first, so that a damaged file gives no rows.
    const std::size_t all = static_cast<std::size_t>(*w * *h);
    // `end` stops right after the last pixel wanted, so what follows it is neither checked nor
    // read.
    std::size_t pixels = 0, end = cur.at;
    for (; end < bytes.size() && pixels < all; ++end) {
      const std::uint8_t c = bytes[end];
      if (c == '0' || c == '1')
        ++pixels;
      else if (!IsPbmSpace(c)) {
        error = "a damaged PBM image (a pixel that is not 0 or 1)";
        return false;
      }
    }
    if (pixels < all) {
      error = "the PBM image ends before its last pixel";
      return false;
    }
    rows.Begin(width, height, false);
    std::size_t x = 0;
    // The first pass found exactly width times height digits before `end`, so the last row is
    // filled and handed on as well.
    for (std::size_t at = cur.at; at < end; ++at) {
      const std::uint8_t c = bytes[at];
      if (c != '0' && c != '1') continue;
      // In a PBM 1 is black, which is grey 0.
      row[x++] = c == '1' ? 0 : 255;
      if (x == row.size()) {
        rows.Row(row.data(), nullptr);
        x = 0;
      }
    }
    return true;
  }

  // One whitespace byte ends the header of the raw form; the rows follow.
  if (cur.at >= bytes.size() || !IsPbmSpace(bytes[cur.at])) {
    error = "a damaged PBM image (no space after the height)";
    return false;
  }
  // `needed` took in this space and all the rows, so the reads that follow stay within the file.
  const std::size_t start = cur.at + 1;
  rows.Begin(width, height, false);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* bits = bytes.data() + start + static_cast<std::size_t>(y) * rowBytes;
    // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
    for (int x = 0; x < width; ++x)
      row[static_cast<std::size_t>(x)] = ((bits[x / 8] >> (7 - x % 8)) & 1) ? 0 : 255;
    rows.Row(row.data(), nullptr);
  }
  return true;
}

Placement PlaceImage(int width, int height, bool stretch) {
  // An image that is the same whole multiple of the picture both ways has a square block of pixels
  // for each dot and fills the area. The fit by inches would shrink it one way, as dots are not
  // square on paper.
  if (stretch || (width % PictureWidth == 0 && height % PictureHeight == 0 &&
                  width / PictureWidth == height / PictureHeight))
    return {};
  // Inches per pixel that fit both ways, then the dots that covers.
  constexpr double AreaWide = PictureWidth / 120.0, AreaHigh = PictureHeight / 72.0;
  // The smaller ratio is the one at which neither side runs over.
  const double inch = std::min(AreaWide / width, AreaHigh / height);
  Placement p;
  // The same inches hold more dots across than down, so a square image gets 5 across for every 3
  // down. The clamp keeps a very thin image at least one dot wide.
  p.width = std::clamp(static_cast<int>(std::lround(width * inch * 120)), 1, PictureWidth);
  p.height = std::clamp(static_cast<int>(std::lround(height * inch * 72)), 1, PictureHeight);
  // When an odd number of dots is left over, the extra one goes to the right, or to the bottom for
  // y.
  p.x = (PictureWidth - p.width) / 2;
  p.y = (PictureHeight - p.height) / 2;
  return p;
}

// Tries each split and keeps the one where the means of the two classes lie furthest apart,
// weighed by their pixel counts. With half the pixels at 50 and half at 200, splits 50 to 199
// score the same; the middle is 124 and the result 125, one more because callers test for levels
// less than it.
int OtsuThreshold(const std::array<std::uint32_t, 256>& histogram) {
  double total = 0, sumAll = 0;
  for (int v = 0; v < 256; ++v) {
    total += histogram[static_cast<std::size_t>(v)];
    sumAll += static_cast<double>(v) * histogram[static_cast<std::size_t>(v)];
  }
  // Dark class 0..k, light class k+1..255.
  double best = -1, darkCount = 0, darkSum = 0;
  int firstBest = 127, lastBest = 127;
  for (int k = 0; k < 255; ++k) {
    darkCount += histogram[static_cast<std::size_t>(k)];
    darkSum += static_cast<double>(k) * histogram[static_cast<std::size_t>(k)];
    const double lightCount = total - darkCount;
    double between = 0;
    // An empty class has no mean, so such a split scores 0. If all pixels share one level, every
    // split does, the run covers 0 to 254 and the result is 128.
    if (darkCount > 0 && lightCount > 0) {
      const double diff = darkSum / darkCount - (sumAll - darkSum) / lightCount;
      between = darkCount * lightCount * diff * diff;
    }
    // Scores grow with the pixel counts, so the tolerance grows with the best one; otherwise
    // rounding could break up a run of equal splits. Only an unbroken run is extended, which keeps
    // its middle meaningful.
    const double tolerance = 1e-9 * std::max(best, 1.0);
    if (between > best + tolerance) {
      best = between;
      firstBest = lastBest = k;
    } else if (between >= best - tolerance && lastBest == k - 1) {
      lastBest = k;
    }
  }
  return (firstBest + lastBest) / 2 + 1;
}

}  // namespace printing
