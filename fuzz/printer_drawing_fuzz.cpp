// Arbitrary printer streams interpreted and drawn by the preview, on a
// small image (a few pixels an inch, so the whole drawing code runs at
// little cost). Invariants: the paper has a size, and drawing leaves cairo
// without an error, whatever positions and characters the stream made.
#include <cairo.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_support.h"
#include "printing/paper_drawing.h"
#include "printing/printer_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using fuzzing::Check;
  const printing::Printout out = printing::InterpretStream(std::span(data, size));
  const printing::PageSize paper = printing::PaperFor(out);
  Check(paper.widthInches > 0 && paper.heightInches > 0, "paper without a size");
  constexpr double pixelsPerInch = 4;
  const int height = static_cast<int>(std::min(paper.heightInches * pixelsPerInch, 4096.0)) + 1;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 33, height);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, pixelsPerInch, pixelsPerInch);
  printing::DrawPrintout(cr, out);
  Check(cairo_status(cr) == CAIRO_STATUS_SUCCESS, "the drawing put cairo in an error state");
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return 0;
}
