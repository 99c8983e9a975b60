// Images made into Print Master pictures: an image file decoded a row at a
// time, fitted into the 88 x 52 dots as it goes (so no more than the one
// decoded copy a decoder makes is held) and turned into dots by a threshold
// or by error diffusion.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "printing/library/picture_record.h"

namespace printing {

// The dot rows of a record (its bytes 4 to 575), top row first.
inline constexpr std::size_t DotBytes = RowBytes * PictureHeight;
using DotRows = std::array<std::uint8_t, DotBytes>;

inline bool DotIn(const DotRows& dots, int x, int y) {
  return (dots[static_cast<std::size_t>(y * RowBytes + x / 8)] >> (7 - x % 8)) & 1;
}
inline void SetDotIn(DotRows& dots, int x, int y) {
  dots[static_cast<std::size_t>(y * RowBytes + x / 8)] |=
      static_cast<std::uint8_t>(0x80 >> (x % 8));
}

// Larger images are refused before they are decoded where the format
// tells its size first, so that a small file cannot ask for gigabytes.
inline constexpr int MaxImageSide = 16384;
inline constexpr std::int64_t MaxImagePixels = 50'000'000;

// Pixels row by row, 0 black to 255 white; transparency is laid over white
// in `grey` and kept in `alpha` (empty for an image without it).
struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> grey;
  std::vector<std::uint8_t> alpha;
};

// Where the image goes among the dots.
struct Placement {
  int x = 0, y = 0, width = PictureWidth, height = PictureHeight;
  friend bool operator==(const Placement&, const Placement&) = default;
};

// The largest rectangle that shows an image of width x height pixels in its
// own proportions on paper (a dot is 1/120 inch wide and 1/72 inch high),
// centred. An image of the library's own shape (88 x 52 pixels, or a whole
// multiple of that, as pictures are exported) and a stretched one fill the
// dots, pixel for dot.
Placement PlaceImage(int width, int height, bool stretch);

// What transparency means: the shape of a picture of one colour on it (as
// logos are made), or the paper the picture is laid on.
enum class AlphaRule { Shape, Paper };

struct ImportOptions {
  bool stretch = false;
  std::optional<int> threshold;  // 0..255; none: Otsu's method on the image
  bool dither = false;           // error diffusion instead of a threshold
  bool invert = false;           // pixels as light as the threshold or lighter become dots
  AlphaRule alpha = AlphaRule::Shape;
};

struct ImportedPicture {
  DotRows dots{};
  Placement placement;
  int threshold = -1;           // the one used, on the image's grey; -1 when dithered
  bool shapeFromAlpha = false;  // the dots follow the transparency, not the grey
  bool allDots = false;         // every dot of the placement is set
  bool noDots = false;
  int imageWidth = 0, imageHeight = 0;  // the pixels taken in
  bool drawn = false;                   // a drawing, made at the dots
};

// What a decoder hands an image's rows to.
class ImageRows {
 public:
  virtual ~ImageRows() = default;
  // Where a drawing of width x height units is to be drawn, a pixel a dot;
  // nothing where only pixels are taken.
  virtual std::optional<Placement> DrawingPlace(double width, double height) const = 0;
  // The image's size (within the limits); `drawnInDots` for a drawing made
  // at its DrawingPlace's size.
  virtual void Begin(int width, int height, bool drawnInDots) = 0;
  // One row of `width` pixels: the grey laid over white, and the alpha
  // (nullptr for an image without it). Rows come top first, each once.
  virtual void Row(const std::uint8_t* grey, const std::uint8_t* alpha) = 0;
};

// Takes the rows of one image into a picture as they come.
class PictureBuilder : public ImageRows {
 public:
  explicit PictureBuilder(const ImportOptions& options) : options_(options) {}
  std::optional<Placement> DrawingPlace(double width, double height) const override;
  void Begin(int width, int height, bool drawnInDots) override;
  void Row(const std::uint8_t* grey, const std::uint8_t* alpha) override;
  // After the last row.
  ImportedPicture Finish();

 private:
  ImportOptions options_;
  Placement placement_;
  int width_ = 0, height_ = 0, row_ = 0;
  bool drawn_ = false;
  struct Span {
    int first = 0;
    std::vector<double> weights;  // of pixels first, first + 1, ...
  };
  std::vector<Span> columns_;
  // Rows of the image, each narrowed to the placement's width: laid over
  // white, and the opacity as grey (opaque black).
  std::vector<double> paper_, shape_;
  bool transparent_ = false;              // some pixel is less than opaque
  int opaqueLow_ = 255, opaqueHigh_ = 0;  // the grey range of the opaque pixels
};

// Pixels darker than the threshold become dots; the dots around the
// placement stay empty.
ImportedPicture MakePicture(const GreyImage& image, const ImportOptions& options);

// An image file of one of the formats taken, told apart by its first bytes,
// decoded into the builder: PNG, JPEG, GIF (its first frame), BMP, TIFF,
// WebP, SVG (drawn straight at the dots it is placed on) and PBM. False,
// with `error` set, for any other file (its format named where it is known)
// or a damaged one.
bool DecodeImage(std::span<const std::uint8_t> bytes, ImageRows& rows, std::string& error);
// The image's format, as messages name it ("a PNG image"), or nothing.
std::optional<std::string> ImageFormatName(std::span<const std::uint8_t> bytes);

// A whole image in memory: any format DecodeImage takes but SVG, which is
// drawn at the dots only.
std::optional<GreyImage> ReadImage(std::span<const std::uint8_t> bytes, std::string& error);
// Each format alone, as DecodeImage calls them.
bool DecodePng(std::span<const std::uint8_t> bytes, ImageRows& rows, std::string& error);
bool DecodePbm(std::span<const std::uint8_t> bytes, ImageRows& rows, std::string& error);
// Through gdk-pixbuf's loader of `type` ("jpeg", "gif", ...); `what` names
// the format in messages ("JPEG").
bool DecodeWithPixbuf(std::span<const std::uint8_t> bytes, const char* type, const char* what,
                      ImageRows& rows, std::string& error);
bool DecodeSvg(std::span<const std::uint8_t> bytes, ImageRows& rows, std::string& error);

// Whether an image of this size is taken; `error` says why not.
bool SizeAllowed(std::int64_t width, std::int64_t height, std::string& error);

// Otsu's threshold of a histogram of grey values: the one that best splits
// them into a dark and a light class. Where several splits are equally good
// (two grey values far apart, or one alone) the middle one is taken.
int OtsuThreshold(const std::array<std::uint32_t, 256>& histogram);

}  // namespace printing
