/*
 * Turns a print stream into pages of labels, as a PDF or as PNG images. Prepare has the stream cut
 * into labels and PlanJob gives each label a page and a position; RenderPdf or RenderPng then
 * passes the pages to DrawPage one by one. An index into the labels is carried from page to page,
 * so the pages must be drawn in ascending order, each once. Label art is recorded in points, while
 * pages are laid out and drawn in inches. Failures return false with a message in `error`.
 */
#include "printing/label_render.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <numbers>

#include "printing/draft_font.h"
#include "printing/paper_drawing.h"

namespace printing {
namespace {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{1, 1, 1};
constexpr Rgb kOutline{0.55, 0.70, 0.90};
// In inches, as the page is drawn: half a point.
constexpr double kOutlineWidth = 1.0 / 144;
// The art of a label is recorded in points.
constexpr double kPointsPerInch = 72;
constexpr double kDotRadiusPoints = kDotDiameterInches * kPointsPerInch / 2;
constexpr double kPointsPerUnitX = kPointsPerInch / kUnitsPerInchX;
constexpr double kPointsPerUnitY = kPointsPerInch / kUnitsPerInchY;

double Inches(std::int64_t units, std::int64_t perInch) {
  return static_cast<double>(units) / static_cast<double>(perInch);
}

// Each different label drawn once, as a recording that every label like it
// paints: in a PDF that is one form XObject for all of them. Dots are filled
// discs rather than stroked ones, because cairo measures a stroked
// recording again each time it is painted and a filled one only once.
class LabelArt {
 public:
  LabelArt(const CutJob& job, Rgb ink) : job_(job), ink_(ink), art_(job.distinct.size()) {}

  // Records the label on first use and returns the same surface after that, still owned by this
  // object. The id indexes both lists directly, so DrawPage passes over kBlankLabel before
  // calling. The job is held by reference and must outlive this object.
  cairo_surface_t* For(int id) {
    Surface& s = art_[static_cast<std::size_t>(id)];
    if (!s) s = Record(job_.distinct[static_cast<std::size_t>(id)]);
    return s.get();
  }

 private:
  const CutJob& job_;
  Rgb ink_;
  std::vector<Surface> art_;

  Surface Record(const LabelMarks& marks) const {
    double right = 0, bottom = 0;
    for (const LabelDot& d : marks.dots) {
      right = std::max(right, d.x * kPointsPerUnitX);
      bottom = std::max(bottom, d.y * kPointsPerUnitY);
    }
    for (const LabelGlyph& g : marks.glyphs) {
      right = std::max(right, (g.x + g.width) * kPointsPerUnitX);
      bottom = std::max(bottom, (g.y + kGlyphRows * kNeedlePitchY) * kPointsPerUnitY);
    }
    // A disc's centre lies one radius right of and below its position, so a dot at 0 is not cut
    // off. The last disc therefore reaches two radii past the largest position, which is what is
    // added here.
    const cairo_rectangle_t extents{0, 0, right + 2 * kDotRadiusPoints,
                                    bottom + 2 * kDotRadiusPoints};
    Surface surface(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents));
    Context cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), ink_.r, ink_.g, ink_.b);
    auto disc = [&](double x, double y) {
      // Without a new sub-path cairo_arc would draw a line from the end of the previous disc to
      // the start of this one, and the fill would take in the area between.
      cairo_new_sub_path(cr.get());
      cairo_arc(cr.get(), x * kPointsPerUnitX + kDotRadiusPoints,
                y * kPointsPerUnitY + kDotRadiusPoints, kDotRadiusPoints, 0,
                2 * std::numbers::pi);
    };
    for (const LabelDot& d : marks.dots) disc(d.x, d.y);
    for (const LabelGlyph& g : marks.glyphs) {
      for (const Position& p : GlyphDots({{g.x, g.y}, g.width, g.code}))
        disc(static_cast<double>(p.x), static_cast<double>(p.y));
    }
    // Overlapping discs fill as one blot, as ink does.
    cairo_fill(cr.get());
    return surface;
  }
};

// The labels of `cut` and the places of `plan` run in parallel: place k belongs to label k, and
// DrawPage uses one index for both.
struct Job {
  CutJob cut;
  JobPlan plan;
  bool proof = false;
};

void SetColour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// The cell of a label on the page, as wide and high as it stands there.
PageSize CellOnPage(const LabelLayout& l) {
  // A label 3 inches wide and 1 high takes a cell 1 wide and 3 high when turned.
  if (l.quarterTurn) return {l.labelHeight, l.labelWidth};
  return {l.labelWidth, l.labelHeight};
}

void DrawOutlines(cairo_t* cr, const Job& job, PageSize page) {
  const LabelLayout& l = job.plan.layout;
  cairo_save(cr);
  SetColour(cr, kOutline);
  cairo_set_line_width(cr, kOutlineWidth);
  // The lines start one pitch down and stop short of the page's lower edge: a pitch of 1 inch on
  // an 11 inch page gives ten.
  if (l.kind == LayoutKind::Paper) {
    // A faint line at every label pitch, so each label should sit between two.
    for (int k = 1; k * job.plan.contentHeight < page.heightInches; ++k) {
      cairo_move_to(cr, 0, k * job.plan.contentHeight);
      cairo_line_to(cr, page.widthInches, k * job.plan.contentHeight);
    }
  } else {
    const PageSize cell = CellOnPage(l);
    for (int row = 0; row < l.rows; ++row) {
      for (int column = 0; column < l.columns; ++column) {
        // Cells are spaced by the pitch and not by their own size, so gaps between the labels of a
        // sheet stay visible.
        cairo_rectangle(cr, l.left + column * l.pitchX, l.top + row * l.pitchY, cell.widthInches,
                        cell.heightInches);
      }
    }
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

// Draws page `page` with one unit an inch; `background` paints the paper
// first (an image has no paper of its own).
void DrawPage(cairo_t* cr, const Job& job, int page, std::size_t& next, LabelArt& art,
              bool background) {
  const JobPlan& plan = job.plan;
  const LabelLayout& l = plan.layout;
  const PageSize size = plan.pages[static_cast<std::size_t>(page)];
  if (job.proof) {
    FillBackground(cr, kPaper);
    DrawOutlines(cr, job, size);
  } else if (background) {
    FillBackground(cr, kWhite);
  }
  // Places are in page order, so the loop stops at the first label of a later page and `next` is
  // left there for the following call.
  for (; next < plan.places.size() && plan.places[next].page == page; ++next) {
    const int id = job.cut.labels[next];
    // A blank label draws nothing but has used up its place, so the labels after it keep their
    // positions.
    if (id == kBlankLabel) continue;
    const LabelPlace& at = plan.places[next];
    cairo_save(cr);
    cairo_translate(cr, at.x, at.y);
    if (l.quarterTurn) {
      // A quarter turn to the left: the label's top edge along the cell's left.
      cairo_translate(cr, 0, l.labelWidth);
      // The turn takes a label point (x, y) to (y, -x), which lies above the cell; with the shift
      // down by the label's width it becomes (y, width - x), inside it.
      cairo_rotate(cr, -std::numbers::pi / 2);
    }
    // The offset is in inches and must come before the scale, which would shrink it. Dividing by
    // 72 brings the recording's points to inches: at a fit scale of 1, 72 points cover one inch.
    cairo_translate(cr, plan.fit.x, plan.fit.y);
    cairo_scale(cr, plan.fit.scale / kPointsPerInch, plan.fit.scale / kPointsPerInch);
    cairo_set_source_surface(cr, art.For(id), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
  }
}

bool Prepare(std::span<const std::uint8_t> stream, const LabelLayout& layout,
             const RenderOptions& options, Job& job, std::string& error) {
  // The negated comparison also refuses a NaN, which a plain `<= 0` would let through.
  if (!(options.pitchInches > 0) || options.pitchInches > 100) {
    error = "the label pitch must be more than 0 and at most 100 inches";
    return false;
  }
  job.cut = CutLabels(stream, options.pitchInches);
  job.proof = options.proof;
  return PlanJob(layout, job.cut, options, job.plan, error);
}

// Called once the plan stands and before drawing, so the report is filled even when the drawing
// then fails. A null report is allowed.
void Report(const Job& job, RenderReport* report) {
  if (!report) return;
  report->stream = job.cut.stream;
  report->labels = static_cast<int>(job.cut.labels.size());
  report->distinctLabels = static_cast<int>(job.cut.distinct.size());
  report->pages = static_cast<int>(job.plan.pages.size());
  report->scale = job.plan.fit.scale;
}

// The closure must have been passed as a std::ostream pointer, because the cast back from void*
// cannot adjust a pointer to a derived stream. Returning an error puts the cairo surface into an
// error state.
cairo_status_t WriteToStream(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::ostream*>(closure);
  out->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
  return *out ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

bool RenderPdf(const Job& job, std::ostream& out, std::string& error) {
  // PlanJob makes at least one page even for a job without labels, so front() is valid.
  const PageSize first = job.plan.pages.front();
  Surface surface(cairo_pdf_surface_create_for_stream(WriteToStream, &out,
                                                      first.widthInches * kPointsPerInch,
                                                      first.heightInches * kPointsPerInch));
  LabelArt art(job.cut, job.proof ? kInk : kBlack);
  {
    Context cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), kPointsPerInch, kPointsPerInch);
    std::size_t next = 0;
    for (std::size_t page = 0; page < job.plan.pages.size(); ++page) {
      const PageSize size = job.plan.pages[page];
      // The size must be set before anything is drawn on the page. It can differ from page to
      // page, as the last page of a paper job may be shorter.
      cairo_pdf_surface_set_size(surface.get(), size.widthInches * kPointsPerInch,
                                 size.heightInches * kPointsPerInch);
      DrawPage(cr.get(), job, static_cast<int>(page), next, art, false);
      cairo_show_page(cr.get());
    }
  }
  // Finishing sends the rest of the PDF through WriteToStream, so the status is complete only
  // after it. The flush below then shows errors for bytes still held in the stream's buffer.
  cairo_surface_finish(surface.get());
  const cairo_status_t status = cairo_surface_status(surface.get());
  if (status != CAIRO_STATUS_SUCCESS || !out.flush()) {
    error = status == CAIRO_STATUS_WRITE_ERROR || !out ? "the PDF could not be written"
                                                       : cairo_status_to_string(status);
    return false;
  }
  return true;
}

using ImageSink = std::function<bool(int page, cairo_surface_t* image, std::string& error)>;

bool RenderPng(const Job& job, double pixelsPerInch, const ImageSink& sink, std::string& error) {
  LabelArt art(job.cut, job.proof ? kInk : kBlack);
  std::size_t next = 0;
  for (std::size_t page = 0; page < job.plan.pages.size(); ++page) {
    const PageSize size = job.plan.pages[page];
    // Rounding up keeps the page's edge in the image; the small subtraction stops floating-point
    // noise from adding a pixel, so 2550.0000001 gives 2550 and not 2551.
    const double w = std::ceil(size.widthInches * pixelsPerInch - 1e-6);
    const double h = std::ceil(size.heightInches * pixelsPerInch - 1e-6);
    // Compared as doubles, before the casts below, because converting a value too large for an int
    // is undefined.
    if (w > kMaxImageSide || h > kMaxImageSide) {
      error = "a page of " + std::to_string(size.widthInches) + " x " +
              std::to_string(size.heightInches) + " in is too large for a PNG image at " +
              std::to_string(static_cast<int>(pixelsPerInch)) + " pixels per inch";
      return false;
    }
    Surface image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1, static_cast<int>(w)),
                                             std::max(1, static_cast<int>(h))));
    // Cairo returns a surface object even when it fails, so the failure shows only in the status.
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) {
      error = "no memory for an image of that size";
      return false;
    }
    {
      Context cr(cairo_create(image.get()));
      cairo_scale(cr.get(), pixelsPerInch, pixelsPerInch);
      // A new RGB24 image starts out black, so the page background has to be painted.
      DrawPage(cr.get(), job, static_cast<int>(page), next, art, true);
    }
    cairo_surface_flush(image.get());
    if (!sink(static_cast<int>(page), image.get(), error)) return false;
  }
  return true;
}

// The flush makes an error in writing buffered bytes show here, while it can still be reported.
bool WritePng(cairo_surface_t* image, std::ostream& out) {
  return cairo_surface_write_to_png_stream(image, WriteToStream, &out) == CAIRO_STATUS_SUCCESS &&
         out.flush();
}

// Reads errno, so it must be called straight after the failure, before another call can change it.
std::string CannotWrite(const std::filesystem::path& p) {
  return p.string() + ": " + std::strerror(errno);
}

}  // namespace

// Paper and own-size layouts are first turned into a grid of rows and columns, so that counting
// pages and placing labels below is the same for all kinds. Only the plan's copy of the layout is
// changed. On failure the plan is left partly filled.
bool PlanJob(const LabelLayout& layout, const CutJob& cut, const RenderOptions& options,
             JobPlan& plan, std::string& error) {
  plan = {};
  plan.layout = layout;
  LabelLayout& l = plan.layout;
  const int count = static_cast<int>(cut.labels.size());
  plan.contentHeight = Inches(cut.pitch, kUnitsPerInchY);
  // Art that reaches further right than the usual content width widens the content.
  plan.contentWidth = std::max(kLabelContentWidth, Inches(cut.right, kUnitsPerInchX));

  if (l.kind == LayoutKind::Paper) {
    // Whole labels a page, so no label is cut by a page's edge.
    const int perPage = std::max(1, static_cast<int>(l.page.heightInches / plan.contentHeight + 1e-9));
    l.columns = 1;
    l.rows = perPage;
    l.labelWidth = l.page.widthInches;
    l.labelHeight = plan.contentHeight;
    l.pitchX = l.labelWidth;
    l.pitchY = plan.contentHeight;
    l.left = l.top = l.labelMargin = 0;
    plan.contentWidth = l.page.widthInches;
  } else if (l.kind == LayoutKind::OwnSize) {
    // The left and top margins are taken off both sides: an 8.5 inch page with a left margin of
    // 0.25 has 8 inches of room. Content larger than the room gets a cell as large as the room.
    const double roomX = l.page.widthInches - 2 * l.left;
    const double roomY = l.page.heightInches - 2 * l.top;
    l.columns = 1;
    l.labelWidth = std::min(plan.contentWidth, roomX);
    l.labelHeight = std::min(plan.contentHeight, roomY);
    // The 1e-9 keeps a row when the division falls just below a whole number: 9.9999999999 still
    // gives 10 rows.
    l.rows = std::max(1, static_cast<int>(roomY / l.labelHeight + 1e-9));
    l.pitchX = l.labelWidth;
    l.pitchY = l.labelHeight;
  }
  const int cells = l.columns * l.rows;
  // Tested before the range, so that a layout with a single cell gets this message and not one
  // offering "1 to 1".
  if (options.firstLabel != 1 && (cells == 1 || l.kind == LayoutKind::Paper)) {
    error = "a first label other than 1 needs a sheet of labels";
    return false;
  }
  if (options.firstLabel < 1 || options.firstLabel > cells) {
    error = "the first label must be 1 to " + std::to_string(cells) + " on " + l.name;
    return false;
  }

  if (l.kind == LayoutKind::Paper) {
    plan.fit = {};
  } else {
    plan.fit = FitContent(plan.contentWidth, plan.contentHeight, l.labelWidth, l.labelHeight,
                          l.labelMargin);
  }

  // Cells skipped before the first label count as used. Starting at label 3 with 10 labels and 6
  // cells a page, 12 are used and (12 + 5) / 6 gives 2 pages.
  const int used = options.firstLabel - 1 + count;
  const int pageCount = std::max(1, (used + cells - 1) / cells);
  plan.pages.assign(static_cast<std::size_t>(pageCount), l.page);
  if (l.kind == LayoutKind::Paper) {
    // The last page only as long as the paper the job fed, at least an inch.
    const double pageLength = l.rows * plan.contentHeight;
    const double length = Inches(std::max(cut.stream.paperLength, cut.stream.head.y), kUnitsPerInchY);
    for (int p = 0; p < pageCount; ++p) {
      plan.pages[static_cast<std::size_t>(p)] = {
          l.page.widthInches, std::clamp(length - p * pageLength, 1.0, std::max(1.0, pageLength))};
    }
  }
  plan.places.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    // Cells fill across and then down. Starting at label 3 on 2 columns and 6 cells, k = 5 gives i
    // = 7: page 1, cell 1, so the first row and second column.
    const int i = options.firstLabel - 1 + k;
    const int cell = i % cells;
    plan.places.push_back({i / cells, l.left + (cell % l.columns) * l.pitchX,
                           l.top + (cell / l.columns) * l.pitchY});
  }
  return true;
}

bool RenderLabels(std::span<const std::uint8_t> stream, const LabelLayout& layout,
                  OutputFormat format, std::ostream& out, std::string& error,
                  const RenderOptions& options, RenderReport* report) {
  Job job;
  if (!Prepare(stream, layout, options, job, error)) return false;
  Report(job, report);
  if (format == OutputFormat::Pdf) return RenderPdf(job, out, error);
  // Checked before drawing, so nothing has been written to `out` when the job is refused.
  if (job.plan.pages.size() > 1) {
    error = "this job takes " + std::to_string(job.plan.pages.size()) +
            " pages and a PNG stream holds one; write a PDF, or PNG files";
    return false;
  }
  return RenderPng(job, options.pixelsPerInch,
                   [&](int, cairo_surface_t* image, std::string& e) {
                     if (WritePng(image, out)) return true;
                     e = "the PNG image could not be written";
                     return false;
                   },
                   error);
}

// For 12 pages label.png becomes label-01.png to label-12.png; the zeros make the names sort in
// page order. A single page keeps the name as given.
std::vector<std::filesystem::path> PageFiles(const std::filesystem::path& out, int pages) {
  if (pages <= 1) return {out};
  const std::size_t width = std::to_string(pages).size();
  std::vector<std::filesystem::path> files;
  for (int p = 1; p <= pages; ++p) {
    std::string number = std::to_string(p);
    number.insert(0, width - number.size(), '0');
    std::filesystem::path file = out;
    file.replace_filename(out.stem().string() + "-" + number + out.extension().string());
    files.push_back(file);
  }
  return files;
}

bool RenderLabelsToFile(std::span<const std::uint8_t> stream, const LabelLayout& layout,
                        OutputFormat format, const std::filesystem::path& out,
                        std::string& error, const RenderOptions& options,
                        RenderReport* report) {
  Job job;
  if (!Prepare(stream, layout, options, job, error)) return false;
  Report(job, report);
  if (format == OutputFormat::Pdf) {
    // Opening empties an existing file, so it waits until Prepare has accepted the job.
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    if (!file) {
      error = CannotWrite(out);
      return false;
    }
    if (RenderPdf(job, file, error)) return true;
    error = out.string() + ": " + error;
    return false;
  }
  const auto files = PageFiles(out, static_cast<int>(job.plan.pages.size()));
  // Each page is written to its own file as soon as it is drawn, so the files of earlier pages
  // remain when a later one fails.
  return RenderPng(job, options.pixelsPerInch,
                   [&](int page, cairo_surface_t* image, std::string& e) {
                     const std::filesystem::path& name = files[static_cast<std::size_t>(page)];
                     std::ofstream file(name, std::ios::binary | std::ios::trunc);
                     if (file && WritePng(image, file)) return true;
                     e = CannotWrite(name);
                     return false;
                   },
                   error);
}

}  // namespace printing
