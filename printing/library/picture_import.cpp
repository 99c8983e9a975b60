#include "printing/library/picture_import.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace printing {
namespace {

constexpr std::array<std::uint8_t, 8> PngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::string SizeText(std::int64_t w, std::int64_t h) {
  return std::to_string(w) + " x " + std::to_string(h) + " pixels";
}

bool SizeAllowed(std::int64_t w, std::int64_t h, std::string& error) {
  if (w < 1 || h < 1) {
    error = "the image has no pixels (" + SizeText(w, h) + ")";
    return false;
  }
  if (w > MaxImageSide || h > MaxImageSide || w * h > MaxImagePixels) {
    error = "the image is too large (" + SizeText(w, h) + "; at most " +
            std::to_string(MaxImageSide) + " on a side and " + std::to_string(MaxImagePixels) +
            " in all)";
    return false;
  }
  return true;
}

std::uint32_t BigEndian32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
         static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct PngSource {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

cairo_status_t ReadPngBytes(void* closure, unsigned char* data, unsigned int length) {
  auto* source = static_cast<PngSource*>(closure);
  if (source->bytes.size() - source->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, source->bytes.data() + source->at, length);
  source->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// One dimension of the area average: for each of `to` cells, the weights of
// the `from` pixels it covers.
struct Span1D {
  int first = 0;
  std::vector<double> weights;  // of pixels first, first + 1, ...
};

std::vector<Span1D> CoverageSpans(int from, int to) {
  std::vector<Span1D> spans(static_cast<std::size_t>(to));
  const double step = static_cast<double>(from) / to;
  for (int i = 0; i < to; ++i) {
    const double a = i * step, b = (i + 1) * step;
    Span1D& s = spans[static_cast<std::size_t>(i)];
    s.first = std::min(static_cast<int>(std::floor(a)), from - 1);
    const int last = std::min(static_cast<int>(std::ceil(b)), from) - 1;
    for (int p = s.first; p <= last; ++p) {
      const double overlap = std::min<double>(p + 1, b) - std::max<double>(p, a);
      s.weights.push_back(std::max(overlap, 0.0) / step);
    }
  }
  return spans;
}

// The image averaged down (or spread up) to w x h cells, 0 to 255.
std::vector<double> Resample(const GreyImage& image, int w, int h) {
  const auto cols = CoverageSpans(image.width, w);
  const auto rows = CoverageSpans(image.height, h);
  // Columns first, a source row at a time, so each pixel is read once.
  std::vector<double> narrow(static_cast<std::size_t>(image.height) * static_cast<std::size_t>(w));
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* line =
        image.grey.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
    for (int x = 0; x < w; ++x) {
      const Span1D& s = cols[static_cast<std::size_t>(x)];
      double sum = 0;
      for (std::size_t k = 0; k < s.weights.size(); ++k)
        sum += s.weights[k] * line[s.first + static_cast<int>(k)];
      narrow[static_cast<std::size_t>(y * w + x)] = sum;
    }
  }
  std::vector<double> cells(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y) {
    const Span1D& s = rows[static_cast<std::size_t>(y)];
    for (int x = 0; x < w; ++x) {
      double sum = 0;
      for (std::size_t k = 0; k < s.weights.size(); ++k)
        sum += s.weights[k] *
               narrow[static_cast<std::size_t>((s.first + static_cast<int>(k)) * w + x)];
      cells[static_cast<std::size_t>(y * w + x)] = std::clamp(sum, 0.0, 255.0);
    }
  }
  return cells;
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

std::optional<GreyImage> ReadImage(std::span<const std::uint8_t> bytes, std::string& error) {
  if (bytes.size() >= PngSignature.size() &&
      std::equal(PngSignature.begin(), PngSignature.end(), bytes.begin()))
    return ReadPng(bytes, error);
  if (bytes.size() >= 2 && bytes[0] == 'P' && (bytes[1] == '1' || bytes[1] == '4'))
    return ReadPbm(bytes, error);
  error = "not a PNG or PBM image";
  return std::nullopt;
}

std::optional<GreyImage> ReadPng(std::span<const std::uint8_t> bytes, std::string& error) {
  // The size from the header chunk, looked at before cairo allocates for it.
  constexpr std::size_t HeaderEnd = 8 + 8 + 8;
  if (bytes.size() < HeaderEnd ||
      !std::equal(PngSignature.begin(), PngSignature.end(), bytes.begin()) ||
      std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
    error = "a damaged PNG image (no image header)";
    return std::nullopt;
  }
  if (!SizeAllowed(BigEndian32(bytes, 16), BigEndian32(bytes, 20), error)) return std::nullopt;

  PngSource source{bytes};
  Surface png(cairo_image_surface_create_from_png_stream(ReadPngBytes, &source));
  if (cairo_surface_status(png.get()) != CAIRO_STATUS_SUCCESS) {
    error = std::string("a damaged PNG image (") +
            cairo_status_to_string(cairo_surface_status(png.get())) + ")";
    return std::nullopt;
  }
  const int w = cairo_image_surface_get_width(png.get());
  const int h = cairo_image_surface_get_height(png.get());
  if (!SizeAllowed(w, h, error)) return std::nullopt;

  // Whatever cairo made of the colour type and the alpha, laid over white
  // on a surface whose layout is known.
  Surface flat(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
  cairo_t* cr = cairo_create(flat.get());
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_surface(cr, png.get(), 0, 0);
  cairo_paint(cr);
  const cairo_status_t drawn = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_flush(flat.get());
  if (drawn != CAIRO_STATUS_SUCCESS || cairo_surface_status(flat.get()) != CAIRO_STATUS_SUCCESS) {
    error = std::string("the PNG image cannot be drawn (") + cairo_status_to_string(drawn) + ")";
    return std::nullopt;
  }

  GreyImage image{w, h, {}};
  image.grey.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  const unsigned char* data = cairo_image_surface_get_data(flat.get());
  const int stride = cairo_image_surface_get_stride(flat.get());
  for (int y = 0; y < h; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = row[x];
      const std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      // Rec. 601 luma, rounded.
      image.grey[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                 static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
    }
  }
  return image;
}

std::optional<GreyImage> ReadPbm(std::span<const std::uint8_t> bytes, std::string& error) {
  if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '1' && bytes[1] != '4')) {
    error = "not a PBM image";
    return std::nullopt;
  }
  const bool plain = bytes[1] == '1';
  PbmCursor cur{bytes, 2};
  const auto w = cur.Number();
  const auto h = cur.Number();
  if (!w || !h) {
    error = "a damaged PBM image (no width and height)";
    return std::nullopt;
  }
  if (!SizeAllowed(*w, *h, error)) return std::nullopt;
  // A file too short for its pixels is refused before they are allocated:
  // the plain form takes a byte a pixel at least, the raw form whole rows.
  const std::size_t rowBytes = static_cast<std::size_t>((*w + 7) / 8);
  const std::size_t needed =
      plain ? static_cast<std::size_t>(*w * *h) : rowBytes * static_cast<std::size_t>(*h) + 1;
  if (bytes.size() - cur.at < needed) {
    error = plain ? "the PBM image ends before its last pixel"
                  : "the PBM image ends before its last row";
    return std::nullopt;
  }
  GreyImage image{static_cast<int>(*w), static_cast<int>(*h), {}};
  image.grey.assign(static_cast<std::size_t>(*w * *h), 255);

  if (plain) {
    std::size_t i = 0;
    for (std::size_t at = cur.at; at < bytes.size() && i < image.grey.size(); ++at) {
      const std::uint8_t c = bytes[at];
      if (c == '0' || c == '1')
        image.grey[i++] = c == '1' ? 0 : 255;
      else if (!IsPbmSpace(c)) {
        error = "a damaged PBM image (a pixel that is not 0 or 1)";
        return std::nullopt;
      }
    }
    if (i < image.grey.size()) {
      error = "the PBM image ends before its last pixel";
      return std::nullopt;
    }
    return image;
  }

  // One whitespace byte ends the header of the raw form; the rows follow.
  if (cur.at >= bytes.size() || !IsPbmSpace(bytes[cur.at])) {
    error = "a damaged PBM image (no space after the height)";
    return std::nullopt;
  }
  const std::size_t start = cur.at + 1;
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = bytes.data() + start + static_cast<std::size_t>(y) * rowBytes;
    for (int x = 0; x < image.width; ++x) {
      if ((row[x / 8] >> (7 - x % 8)) & 1)
        image.grey[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                   static_cast<std::size_t>(x)] = 0;
    }
  }
  return image;
}

Placement PlaceImage(int width, int height, bool stretch) {
  if (stretch || (width % PictureWidth == 0 && height % PictureHeight == 0 &&
                  width / PictureWidth == height / PictureHeight))
    return {};
  // Inches per pixel that fit both ways, then the dots that covers.
  constexpr double AreaWide = PictureWidth / 120.0, AreaHigh = PictureHeight / 72.0;
  const double inch = std::min(AreaWide / width, AreaHigh / height);
  Placement p;
  p.width = std::clamp(static_cast<int>(std::lround(width * inch * 120)), 1, PictureWidth);
  p.height = std::clamp(static_cast<int>(std::lround(height * inch * 72)), 1, PictureHeight);
  p.x = (PictureWidth - p.width) / 2;
  p.y = (PictureHeight - p.height) / 2;
  return p;
}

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
    if (darkCount > 0 && lightCount > 0) {
      const double diff = darkSum / darkCount - (sumAll - darkSum) / lightCount;
      between = darkCount * lightCount * diff * diff;
    }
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

ImportedPicture MakePicture(const GreyImage& image, const ImportOptions& options) {
  ImportedPicture out;
  const Placement p = PlaceImage(image.width, image.height, options.stretch);
  out.placement = p;
  std::vector<double> cells = Resample(image, p.width, p.height);
  if (options.invert) {
    for (double& c : cells) c = 255 - c;
  }

  auto set = [&](int x, int y) { SetDotIn(out.dots, p.x + x, p.y + y); };
  if (options.dither) {
    // Floyd-Steinberg, inside the placement only: the empty border takes no error.
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        const std::size_t i = static_cast<std::size_t>(y * p.width + x);
        const double value = cells[i];
        const double shown = value < 128 ? 0 : 255;
        if (shown == 0) set(x, y);
        const double err = value - shown;
        auto spread = [&](int dx, int dy, double share) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || nx >= p.width || ny >= p.height) return;
          cells[static_cast<std::size_t>(ny * p.width + nx)] += err * share;
        };
        spread(1, 0, 7.0 / 16);
        spread(-1, 1, 3.0 / 16);
        spread(0, 1, 5.0 / 16);
        spread(1, 1, 1.0 / 16);
      }
    }
    return out;
  }

  std::vector<std::uint8_t> levels(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i)
    levels[i] = static_cast<std::uint8_t>(std::lround(std::clamp(cells[i], 0.0, 255.0)));
  if (options.threshold) {
    out.threshold = *options.threshold;
  } else {
    std::array<std::uint32_t, 256> histogram{};
    for (std::uint8_t v : levels) ++histogram[v];
    out.threshold = OtsuThreshold(histogram);
  }
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (levels[static_cast<std::size_t>(y * p.width + x)] < out.threshold) set(x, y);
    }
  }
  return out;
}

}  // namespace printing
