/*
 * Draws a page through a callback that works in inches, either into a PDF or into an image that
 * can be saved as PNG. Draw sets the scale that turns inches into the surface's own units, so the
 * same callback serves both. WriteDrawing settles the resolution before it calls RenderImage, and
 * returns the one used in its result.
 */
#include "printing/page_output.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <cmath>

#include "printing/host_files.h"

namespace printing {
namespace {

// Rounded up so that a part of a pixel at the edge is kept, and never 0: 0.001 inch at 100 per
// inch gives 1.
int Pixels(double inches, double pixelsPerInch) {
  return std::max(1, static_cast<int>(std::ceil(inches * pixelsPerInch)));
}

void Draw(cairo_surface_t* surface, double scale, const DrawFunction& draw) {
  Context cr(cairo_create(surface));
  cairo_scale(cr.get(), scale, scale);
  draw(cr.get());
}

}  // namespace

std::optional<OutputFormat> FormatFor(const std::filesystem::path& out) {
  const std::string ext = LowerAscii(out.extension().string());
  if (ext == ".png") return OutputFormat::Png;
  if (ext == ".pdf") return OutputFormat::Pdf;
  return std::nullopt;
}

Surface RenderImage(PageSize page, double pixelsPerInch, const DrawFunction& draw) {
  const int w = Pixels(page.widthInches, pixelsPerInch);
  const int h = Pixels(page.heightInches, pixelsPerInch);
  if (w > kMaxImageSide || h > kMaxImageSide) return nullptr;
  // A new image surface is all zeros, which is black in RGB24, so `draw` has to paint the paper
  // itself.
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  Draw(surface.get(), pixelsPerInch, draw);
  cairo_surface_flush(surface.get());
  return surface;
}

WriteResult WriteDrawing(const std::filesystem::path& out, OutputFormat format, PageSize page,
                         double pixelsPerInch, const DrawFunction& draw) {
  WriteResult result;
  if (format == OutputFormat::Pdf) {
    Surface surface(
        cairo_pdf_surface_create(out.c_str(), page.widthInches * 72, page.heightInches * 72));
    Draw(surface.get(), 72, draw);
    // Finishing writes out the rest of the PDF, so the status is read only afterwards, when a
    // failed write shows in it.
    cairo_surface_finish(surface.get());
    const cairo_status_t status = cairo_surface_status(surface.get());
    result.ok = status == CAIRO_STATUS_SUCCESS;
    if (!result.ok) result.error = out.string() + ": " + cairo_status_to_string(status);
    return result;
  }
  // A long job would pass cairo's image limit; it is drawn smaller instead.
  const double longest = std::max(page.widthInches, page.heightInches);
  // Rounding down keeps the long side within the limit: were that 30000, a page of 110 inches
  // would get at most 272 per inch, or 29920 pixels.
  result.pixelsPerInch = std::min(pixelsPerInch, std::floor(kMaxImageSide / longest));
  if (result.pixelsPerInch < 1) {
    result.error = out.string() + ": the page is too long for a PNG image; write a PDF";
    return result;
  }
  Surface surface = RenderImage(page, result.pixelsPerInch, draw);
  // The sides already fit the limit here, so null means that cairo could not make the surface.
  if (!surface) {
    result.error = out.string() + ": no memory for an image of that size";
    return result;
  }
  const cairo_status_t status = cairo_surface_write_to_png(surface.get(), out.c_str());
  result.ok = status == CAIRO_STATUS_SUCCESS;
  if (!result.ok) result.error = out.string() + ": " + cairo_status_to_string(status);
  return result;
}

}  // namespace printing
