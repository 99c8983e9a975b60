// One drawing, two outputs: a PNG image or a PDF page, by the file's extension.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace printing {

enum class OutputFormat { Png, Pdf };

// PNG or PDF from the extension, in any case; nothing for anything else.
std::optional<OutputFormat> FormatFor(const std::filesystem::path& out);

struct PageSize {
  double widthInches = 0;
  double heightInches = 0;
};

// Draws with the origin at the top left of the page and one unit per inch.
using DrawFunction = std::function<void(cairo_t*)>;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct ContextDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

inline constexpr double DefaultPixelsPerInch = 144;
// cairo's limit for either side of an image.
inline constexpr int MaxPngSide = 32767;

// The drawing as an image in memory; null if cairo cannot make one that size.
Surface RenderImage(PageSize page, double pixelsPerInch, const DrawFunction& draw);

struct WriteResult {
  bool ok = false;
  std::string error;         // when not ok
  double pixelsPerInch = 0;  // used for a PNG: lower than asked if the page is too long
};

WriteResult WriteDrawing(const std::filesystem::path& out, OutputFormat format, PageSize page,
                         double pixelsPerInch, const DrawFunction& draw);
// An RGB24 image (as RenderImage makes) as a PNG, 8 bits a channel: grey when
// every pixel is grey (a drawing in black on white), colour otherwise.
// Filtered and compressed for speed: a page of labels is mostly paper, and
// cairo's own writer spends a hundred times longer on it for a file a third
// smaller. False when the image is of another format or the stream fails.
// `grey`: written as grey whatever its colours, each pixel as its Luminance
// (the continuous paper's tint and ink are near enough to grey).
// An A8 image is ink on white paper: written grey, each pixel 255 less its ink.
bool WritePngImage(cairo_surface_t* image, std::ostream& out, bool grey = false);
// The grey of a 0xRRGGBB colour, 0 to 255, as ITU-R BT.601 weighs it; a grey
// is itself.
std::uint32_t Luminance(std::uint32_t rgb);

// Writes PNG files a page each on the machine's cores (a few: each page
// waiting costs its pixels in memory), as the pages are drawn.
class PngWriters {
 public:
  explicit PngWriters(bool grey);
  ~PngWriters();
  PngWriters(const PngWriters&) = delete;
  PngWriters& operator=(const PngWriters&) = delete;

  // An image to draw a page on: one a page written before left, still
  // holding its pixels, when there is one of that format and size, else a
  // new one (cleared); null when cairo cannot make it.
  Surface Blank(cairo_format_t format, int width, int height);
  // Queues `image` (RGB24, or A8 as WritePngImage takes them) for `file`,
  // waiting while every writer is busy; false, with `error` set, when a
  // page before it could not be written.
  bool Write(const std::filesystem::path& file, Surface image, std::string& error);
  // Waits for every page; false with `error` set when one failed.
  bool Finish(std::string& error);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A cairo write function whose closure is a std::ostream*.
cairo_status_t WriteToStream(void* closure, const unsigned char* data, unsigned int length);

// The same drawing to a stream; `name` is what an error message calls it.
WriteResult WriteDrawing(std::ostream& out, const std::string& name, OutputFormat format,
                         PageSize page, double pixelsPerInch, const DrawFunction& draw);

}  // namespace printing
