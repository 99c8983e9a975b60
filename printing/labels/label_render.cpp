#include "printing/labels/label_render.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <numbers>
#include <span>
#include <unordered_map>

#include "printing/pages/paper_drawing.h"
#include "printing/stream/draft_font.h"

namespace printing {
namespace {

constexpr Rgb BlackInk{0, 0, 0};
constexpr Rgb WhitePaper{1, 1, 1};
constexpr Rgb Outline{0.55, 0.70, 0.90};
constexpr double OutlineWidth = 1.0 / 144;
// The art of a label is recorded in points.
constexpr double PointsPerInch = 72;
constexpr double DotRadiusPoints = DotDiameterInches * PointsPerInch / 2;
constexpr double PointsPerUnitX = PointsPerInch / UnitsPerInchX;
constexpr double PointsPerUnitY = PointsPerInch / UnitsPerInchY;

double Inches(std::int64_t units, std::int64_t perInch) {
  return static_cast<double>(units) / static_cast<double>(perInch);
}

// A label's marks, as round dots of ink, in points from its top left
// corner: strokes of no length with round caps.
struct DotPen {
  cairo_t* cr;
  std::size_t pending = 0;

  // One path for many dots is far faster than one each, and overlapping dots
  // then print as one blot instead of darkening each other.
  static constexpr std::size_t DotsPerPath = 4096;

  void Dot(double x, double y) {
    cairo_move_to(cr, x * PointsPerUnitX + DotRadiusPoints, y * PointsPerUnitY + DotRadiusPoints);
    cairo_rel_line_to(cr, 0, 0);
    if (++pending == DotsPerPath) Flush();
  }
  void Flush() {
    if (pending == 0) return;
    cairo_stroke(cr);
    pending = 0;
  }
};

// What a piece of a label holds: dots, glyphs, or both.
struct Marks {
  std::span<const LabelDot> dots;
  std::span<const LabelGlyph> glyphs;
};

void DrawMarks(cairo_t* cr, Marks marks, Rgb ink, Charset charset) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, ink.r, ink.g, ink.b);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 2 * DotRadiusPoints);
  DotPen pen{cr};
  for (const LabelDot& d : marks.dots) pen.Dot(d.x, d.y);
  for (const LabelGlyph& g : marks.glyphs) {
    for (const Position& p : GlyphDots({{g.x, g.y}, g.width, g.code}, charset))
      pen.Dot(static_cast<double>(p.x), static_cast<double>(p.y));
  }
  pen.Flush();
  cairo_restore(cr);
}

// Where a piece's ink lies, in points from its top left corner.
cairo_rectangle_t InkExtents(Marks marks) {
  double right = 0, bottom = 0;
  for (const LabelDot& d : marks.dots) {
    right = std::max(right, d.x * PointsPerUnitX);
    bottom = std::max(bottom, d.y * PointsPerUnitY);
  }
  for (const LabelGlyph& g : marks.glyphs) {
    right = std::max(right, (g.x + g.width) * PointsPerUnitX);
    bottom =
        std::max(bottom, static_cast<double>(g.y + GlyphRowCount * NeedlePitchY) * PointsPerUnitY);
  }
  return {0, 0, right + 2 * DotRadiusPoints, bottom + 2 * DotRadiusPoints};
}

// Art that repeats is drawn once and copied. In a PDF a picture that
// repeats is a glyph of the job's picture font and each copy one glyph
// shown, and the text is text, a line at a time, in a font whose glyphs
// are the printer's characters: every drawing is in the file once, and a
// page names each font once (a page that paints one form many times names
// it as often, which PDF readers warn of). On an image, whole labels that
// repeat are copied whole as pixels; labels that differ (a list of
// addresses) still share their picture, copied as a piece of its own, and
// their text is copied a character at a time. Art that comes only once is
// drawn straight onto its page. An image copy is let go after its last
// use, so a long job holds few at once.
class LabelPainter {
 public:
  LabelPainter(const CutJob& job, Rgb ink, bool raster, Charset charset, TextStyle style)
      : job_(job),
        ink_(ink),
        raster_(raster),
        text_(charset, style),
        labels_(job.distinct.size()),
        dotSets_(job.dotSets.size()),
        texts_(job.texts.size()) {
    for (int id : job.labels) {
      if (id != BlankLabel) ++labels_[static_cast<std::size_t>(id)].uses;
    }
    for (std::size_t id = 0; id < job.distinct.size(); ++id) {
      const int uses = labels_[id].uses;
      const LabelParts parts = job.distinct[id];
      if (parts.dots != NoPart) dotSets_[static_cast<std::size_t>(parts.dots)].uses += uses;
      if (parts.text != NoPart) texts_[static_cast<std::size_t>(parts.text)].uses += uses;
    }
    for (std::size_t t = 0; t < job.texts.size(); ++t) {
      for (const LabelGlyph& g : job.texts[t]) {
        const auto [at, added] = glyphs_.try_emplace(GlyphKey(g));
        if (added) at->second.blank = GlyphDots({{0, 0}, g.width, g.code}, charset).empty();
        at->second.uses += texts_[t].uses;
      }
    }
    for (auto* pieces : {&labels_, &dotSets_, &texts_}) {
      for (Piece& p : *pieces) p.left = p.uses;
    }
  }

  // Paints label `id` with the user space of `cr` in points from the
  // label's top left corner.
  void Paint(cairo_t* cr, int id) {
    const LabelParts parts = job_.distinct[static_cast<std::size_t>(id)];
    const Marks dots = DotsOf(parts), text = TextOf(parts);
    if (!raster_) {
      PaintVector(cr, parts, dots, text);
      return;
    }
    const bool draftText = text_.style() == TextStyle::Draft;
    Piece& label = labels_[static_cast<std::size_t>(id)];
    if (label.uses >= ImageCopyFrom && draftText) {
      PaintPiece(cr, label, {dots.dots, text.glyphs});
      return;
    }
    if (parts.dots != NoPart) PaintPiece(cr, dotSets_[static_cast<std::size_t>(parts.dots)], dots);
    if (parts.text == NoPart) return;
    if (!draftText) {
      ShowText(cr, text);
      return;
    }
    Piece& whole = texts_[static_cast<std::size_t>(parts.text)];
    if (whole.uses >= ImageCopyFrom) {
      PaintPiece(cr, whole, text);
      return;
    }
    for (const LabelGlyph& g : text.glyphs) {
      Piece& glyph = glyphs_[GlyphKey(g)];
      if (glyph.blank) continue;  // a blank, most of a line
      // Each character from one drawing of it at the top left corner.
      const LabelGlyph atCorner{0, 0, g.width, g.code};
      cairo_save(cr);
      cairo_translate(cr, g.x * PointsPerUnitX, g.y * PointsPerUnitY);
      PaintPiece(cr, glyph, {{}, std::span(&atCorner, 1)});
      cairo_restore(cr);
    }
  }

 private:
  // An image copy costs less than one drawing; a glyph of the picture font
  // costs its drawing once and a few bytes a copy.
  static constexpr int ImageCopyFrom = 2;
  static constexpr int PictureGlyphFrom = 2;
  // Pixels kept for copies at any one time.
  static constexpr std::size_t ImageBudget = 8u << 20;

  struct Piece {
    int uses = 0;  // times it is painted in the job
    int left = 0;  // times still to come; characters are kept to the end
    Surface copy;
    double x = 0, y = 0;  // device position of an image copy's corner from the piece's
    std::size_t bytes = 0;
    bool blank = false;  // a character that prints no dot
  };

  const CutJob& job_;
  Rgb ink_;
  bool raster_;
  LabelText text_;
  PictureFont pictures_;
  std::vector<Piece> labels_, dotSets_, texts_;
  std::unordered_map<std::int64_t, Piece> glyphs_;
  std::size_t budget_ = ImageBudget;

  static std::int64_t GlyphKey(const LabelGlyph& g) {
    return (std::int64_t{g.width} << 8) | g.code;
  }
  Marks DotsOf(LabelParts p) const {
    if (p.dots == NoPart) return {};
    return {job_.dotSets[static_cast<std::size_t>(p.dots)], {}};
  }
  Marks TextOf(LabelParts p) const {
    if (p.text == NoPart) return {};
    return {{}, job_.texts[static_cast<std::size_t>(p.text)]};
  }

  void ShowText(cairo_t* cr, Marks text) {
    cairo_save(cr);
    cairo_set_source_rgb(cr, ink_.r, ink_.g, ink_.b);
    text_.Show(cr, text.glyphs);
    cairo_restore(cr);
  }

  void PaintVector(cairo_t* cr, LabelParts parts, Marks dots, Marks text) {
    if (parts.dots != NoPart) {
      if (dotSets_[static_cast<std::size_t>(parts.dots)].uses >= PictureGlyphFrom) {
        cairo_save(cr);
        cairo_set_source_rgb(cr, ink_.r, ink_.g, ink_.b);
        pictures_.Show(cr, pictures_.Glyph(parts.dots, dots.dots));
        cairo_restore(cr);
      } else {
        DrawMarks(cr, dots, ink_, text_.charset());
      }
    }
    if (parts.text != NoPart) ShowText(cr, text);
  }

  // Draws the piece straight on, or paints its copy, made on first use.
  void PaintPiece(cairo_t* cr, Piece& piece, Marks marks) {
    if (piece.uses < ImageCopyFrom) {
      DrawMarks(cr, marks, ink_, text_.charset());
      return;
    }
    PaintPixels(cr, piece, marks);
    if (piece.left > 0 && --piece.left == 0) {
      budget_ += piece.bytes;
      piece.copy.reset();
      piece.bytes = 0;
    }
  }

  // The device box of a piece's ink under the linear part of `m`.
  static cairo_rectangle_t DeviceExtents(Marks marks, const cairo_matrix_t& m) {
    const cairo_rectangle_t e = InkExtents(marks);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const auto& [ux, uy] :
         {std::pair{e.x, e.y}, std::pair{e.x + e.width, e.y}, std::pair{e.x, e.y + e.height},
          std::pair{e.x + e.width, e.y + e.height}}) {
      const double dx = m.xx * ux + m.xy * uy, dy = m.yx * ux + m.yy * uy;
      x0 = std::min(x0, dx), y0 = std::min(y0, dy), x1 = std::max(x1, dx), y1 = std::max(y1, dy);
    }
    x0 = std::floor(x0), y0 = std::floor(y0);
    return {x0, y0, std::ceil(x1 - x0) + 1, std::ceil(y1 - y0) + 1};
  }

  // Every label of a job stands on its page at the same scale and turn, so
  // one image of a piece's pixels, placed on whole pixels, serves every copy.
  void PaintPixels(cairo_t* cr, Piece& piece, Marks marks) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (!piece.copy) {
      const cairo_rectangle_t e = DeviceExtents(marks, m);
      const double x0 = e.x, y0 = e.y;
      const int w = static_cast<int>(e.width), h = static_cast<int>(e.height);
      const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
      if (bytes > budget_) {
        DrawMarks(cr, marks, ink_, text_.charset());
        return;
      }
      piece.copy.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
      piece.x = x0, piece.y = y0, piece.bytes = bytes;
      budget_ -= bytes;
      Context img(cairo_create(piece.copy.get()));
      cairo_matrix_t at = m;
      at.x0 = -x0, at.y0 = -y0;
      cairo_set_matrix(img.get(), &at);
      DrawMarks(img.get(), marks, ink_, text_.charset());
    }
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, piece.copy.get(), std::round(m.x0) + piece.x,
                             std::round(m.y0) + piece.y);
    cairo_paint(cr);
    cairo_restore(cr);
  }
};

struct Job {
  CutJob cut;
  JobPlan plan;
  bool proof = false;
  Charset charset = Charset::Cp437;
  TextStyle text = TextStyle::Draft;
};

void SetColour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// The cell of a label on the page, as wide and high as it stands there.
PageSize CellOnPage(const LabelLayout& l) {
  if (l.quarterTurn) return {l.labelHeight, l.labelWidth};
  return {l.labelWidth, l.labelHeight};
}

void DrawOutlines(cairo_t* cr, const Job& job, PageSize page) {
  const LabelLayout& l = job.plan.layout;
  cairo_save(cr);
  SetColour(cr, Outline);
  cairo_set_line_width(cr, OutlineWidth);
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
void DrawPage(cairo_t* cr, const Job& job, int page, std::size_t& next, LabelPainter& painter,
              bool background) {
  const JobPlan& plan = job.plan;
  const LabelLayout& l = plan.layout;
  const PageSize size = plan.pages[static_cast<std::size_t>(page)];
  if (job.proof) {
    FillBackground(cr, PaperColour);
    DrawOutlines(cr, job, size);
  } else if (background) {
    FillBackground(cr, WhitePaper);
  }
  for (; next < plan.places.size() && plan.places[next].page == page; ++next) {
    const int id = job.cut.labels[next];
    if (id == BlankLabel) continue;
    const LabelPlace& at = plan.places[next];
    cairo_save(cr);
    cairo_translate(cr, at.x, at.y);
    if (l.quarterTurn) {
      // A quarter turn to the left: the label's top edge along the cell's left.
      cairo_translate(cr, 0, l.labelWidth);
      cairo_rotate(cr, -std::numbers::pi / 2);
    }
    cairo_translate(cr, plan.fit.x, plan.fit.y);
    cairo_scale(cr, plan.fit.scale / PointsPerInch, plan.fit.scale / PointsPerInch);
    painter.Paint(cr, id);
    cairo_restore(cr);
  }
}

bool Prepare(std::span<const std::uint8_t> stream, const LabelLayout& layout,
             const RenderOptions& options, Job& job, std::string& error) {
  if (!(options.pitchInches > 0) || options.pitchInches > 100) {
    error = "the label pitch must be more than 0 and at most 100 inches";
    return false;
  }
  job.cut = CutLabels(stream, options.pitchInches);
  job.proof = options.proof;
  job.charset = options.charset;
  job.text = options.text;
  return PlanJob(layout, job.cut, options, job.plan, error);
}

void Report(const Job& job, RenderReport* report) {
  if (!report) return;
  report->stream = job.cut.stream;
  report->labels = static_cast<int>(job.cut.labels.size());
  report->distinctLabels = static_cast<int>(job.cut.distinct.size());
  report->pages = static_cast<int>(job.plan.pages.size());
  report->scale = job.plan.fit.scale;
}

bool RenderPdf(const Job& job, std::ostream& out, std::string& error) {
  const PageSize first = job.plan.pages.front();
  Surface surface(cairo_pdf_surface_create_for_stream(
      WriteToStream, &out, first.widthInches * PointsPerInch, first.heightInches * PointsPerInch));
  LabelPainter painter(job.cut, job.proof ? Ink : BlackInk, false, job.charset, job.text);
  {
    Context cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), PointsPerInch, PointsPerInch);
    std::size_t next = 0;
    for (std::size_t page = 0; page < job.plan.pages.size(); ++page) {
      const PageSize size = job.plan.pages[page];
      cairo_pdf_surface_set_size(surface.get(), size.widthInches * PointsPerInch,
                                 size.heightInches * PointsPerInch);
      DrawPage(cr.get(), job, static_cast<int>(page), next, painter, false);
      cairo_show_page(cr.get());
    }
    // A context in error draws nothing more and shows no more pages.
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
      error = cairo_status_to_string(cairo_status(cr.get()));
      return false;
    }
  }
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
  LabelPainter painter(job.cut, job.proof ? Ink : BlackInk, true, job.charset, job.text);
  std::size_t next = 0;
  for (std::size_t page = 0; page < job.plan.pages.size(); ++page) {
    const PageSize size = job.plan.pages[page];
    const double w = std::ceil(size.widthInches * pixelsPerInch - 1e-6);
    const double h = std::ceil(size.heightInches * pixelsPerInch - 1e-6);
    if (w > MaxPngSide || h > MaxPngSide) {
      error = "a page of " + std::to_string(size.widthInches) + " x " +
              std::to_string(size.heightInches) + " in is too large for a PNG image at " +
              std::to_string(static_cast<int>(pixelsPerInch)) + " pixels per inch";
      return false;
    }
    Surface image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1, static_cast<int>(w)),
                                             std::max(1, static_cast<int>(h))));
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) {
      error = "no memory for an image of that size";
      return false;
    }
    {
      Context cr(cairo_create(image.get()));
      cairo_scale(cr.get(), pixelsPerInch, pixelsPerInch);
      DrawPage(cr.get(), job, static_cast<int>(page), next, painter, true);
    }
    cairo_surface_flush(image.get());
    if (!sink(static_cast<int>(page), image.get(), error)) return false;
  }
  return true;
}

bool WritePng(cairo_surface_t* image, std::ostream& out) { return WritePngImage(image, out); }

std::string CannotWrite(const std::filesystem::path& p) {
  return p.string() + ": " + std::strerror(errno);
}

}  // namespace

bool PlanJob(const LabelLayout& layout, const CutJob& cut, const RenderOptions& options,
             JobPlan& plan, std::string& error) {
  plan = {};
  if (cut.tooLong) {
    error = "the job feeds more paper than " + std::to_string(MaxJobLabels) +
            " labels take at this pitch; print it in parts";
    return false;
  }
  plan.layout = layout;
  LabelLayout& l = plan.layout;
  const int count = static_cast<int>(cut.labels.size());
  const double pitch = Inches(cut.pitch, UnitsPerInchY);
  // A mark that runs on past its label's end stays whole, so the content
  // is that much taller (never so for Tessivo's own labels).
  plan.contentHeight = std::max(pitch, Inches(cut.bottom, UnitsPerInchY));
  plan.contentWidth = std::max(LabelContentWidth, Inches(cut.right, UnitsPerInchX));

  if (l.kind == LayoutKind::Paper) {
    // The printer lets a character wider than the line run past the
    // paper's edge, and a dot in the last column overhangs it: the page
    // widens to keep them.
    l.page.widthInches = std::max(l.page.widthInches, Inches(cut.right, UnitsPerInchX));
    // Whole labels a page, so no label is cut by a page's edge.
    const int perPage = std::max(1, static_cast<int>(l.page.heightInches / pitch + 1e-9));
    l.columns = 1;
    l.rows = perPage;
    l.labelWidth = l.page.widthInches;
    l.labelHeight = pitch;
    l.pitchX = l.labelWidth;
    l.pitchY = pitch;
    l.left = l.top = l.labelMargin = 0;
    plan.contentWidth = l.page.widthInches;
    plan.contentHeight = pitch;
  } else if (l.kind == LayoutKind::OwnSize) {
    const double roomX = l.page.widthInches - 2 * l.left;
    const double roomY = l.page.heightInches - 2 * l.top;
    l.columns = 1;
    l.labelWidth = std::min(plan.contentWidth, roomX);
    l.labelHeight = std::min(plan.contentHeight, roomY);
    l.rows = std::max(1, static_cast<int>(roomY / l.labelHeight + 1e-9));
    l.pitchX = l.labelWidth;
    l.pitchY = l.labelHeight;
  }
  const int cells = l.columns * l.rows;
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

  const int used = options.firstLabel - 1 + count;
  const int pageCount = std::max(1, (used + cells - 1) / cells);
  plan.pages.assign(static_cast<std::size_t>(pageCount), l.page);
  if (l.kind == LayoutKind::Paper) {
    // The last page only as long as the paper the job fed, at least an inch.
    const double pageLength = l.rows * plan.contentHeight;
    const double length =
        Inches(std::max(cut.stream.paperLength, cut.stream.head.y), UnitsPerInchY);
    for (int p = 0; p < pageCount; ++p) {
      plan.pages[static_cast<std::size_t>(p)] = {
          l.page.widthInches, std::clamp(length - p * pageLength, 1.0, std::max(1.0, pageLength))};
    }
  }
  plan.places.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    const int i = options.firstLabel - 1 + k;
    const int cell = i % cells;
    plan.places.push_back(
        {i / cells, l.left + (cell % l.columns) * l.pitchX, l.top + (cell / l.columns) * l.pitchY});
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
  if (job.plan.pages.size() > 1) {
    error = "this job takes " + std::to_string(job.plan.pages.size()) +
            " pages and a PNG stream holds one; write a PDF, or PNG files";
    return false;
  }
  return RenderPng(
      job, options.pixelsPerInch,
      [&](int, cairo_surface_t* image, std::string& e) {
        if (WritePng(image, out)) return true;
        e = "the PNG image could not be written";
        return false;
      },
      error);
}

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
                        OutputFormat format, const std::filesystem::path& out, std::string& error,
                        const RenderOptions& options, RenderReport* report) {
  Job job;
  if (!Prepare(stream, layout, options, job, error)) return false;
  Report(job, report);
  if (format == OutputFormat::Pdf) {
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
  return RenderPng(
      job, options.pixelsPerInch,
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
