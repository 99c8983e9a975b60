#include "printing/labels/label_render.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>
#include <numbers>
#include <optional>
#include <span>
#include <unordered_map>

#include "printing/labels/label_edge.h"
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
  const LabelDots* dots = nullptr;
  std::span<const LabelGlyph> glyphs;
  const LabelDots& Dots() const {
    static const LabelDots None;
    return dots ? *dots : None;
  }
};

void DrawMarks(cairo_t* cr, Marks marks, Rgb ink, Charset charset) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, ink.r, ink.g, ink.b);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 2 * DotRadiusPoints);
  DotPen pen{cr};
  for (const LabelDot& d : marks.Dots()) pen.Dot(d.x, d.y);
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
  if (!marks.Dots().empty()) {
    const DotBounds b = marks.Dots().Bounds();
    right = std::max(right, b.right * PointsPerUnitX);
    bottom = std::max(bottom, b.bottom * PointsPerUnitY);
  }
  for (const LabelGlyph& g : marks.glyphs) {
    right = std::max(right, (g.x + g.width) * PointsPerUnitX);
    bottom =
        std::max(bottom, static_cast<double>(g.y + GlyphRowCount * NeedlePitchY) * PointsPerUnitY);
  }
  return {0, 0, right + 2 * DotRadiusPoints, bottom + 2 * DotRadiusPoints};
}

// Dots beyond which a set is dense: a picture of a label program has at
// most 88 x 52, its text a few thousand more.
constexpr std::size_t DenseDots = 50000;
// Pixels a point of a dense set's image: 288 a inch, four across a dot.
constexpr double MaskPixelsPerPoint = 4;

// A dense set of dots, in a PDF, as an image of them painted in the ink:
// a vector page keeps every dot's path until the page is written, some
// forty bytes a dot, where the image costs its pixels, at most the page's
// at 288 a inch. Only the part within the clip is made. Each dot is one
// drawing of a dot stamped at its nearest pixel (a 576th of an inch off at
// most), in whole pixels, so that dots that overlap make one blot as on
// paper; drawing each with cairo would take seconds a label.
// The image of a dense set: where its corner is in points from the
// label's and its size in pixels, the part of the set within the clip at
// its first use (none where none of it is seen there), and its pixels
// while they are kept.
struct DotImage {
  double x = 0, y = 0;
  int width = 0, height = 0;
  Surface mask;
};

DotImage PlaceDotImage(cairo_t* cr, Marks marks) {
  const cairo_rectangle_t e = InkExtents(marks);
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
  const double x0 = std::max(e.x, std::floor(cx0)), y0 = std::max(e.y, std::floor(cy0));
  const double x1 = std::min(e.x + e.width, cx1), y1 = std::min(e.y + e.height, cy1);
  if (x1 <= x0 || y1 <= y0) return {};  // nothing of it is seen
  return {x0, y0, static_cast<int>(std::ceil((x1 - x0) * MaskPixelsPerPoint)),
          static_cast<int>(std::ceil((y1 - y0) * MaskPixelsPerPoint)), nullptr};
}

// The pixels of a placed image, named `key` for the PDF: an image made
// again under the same name is the PDF's same image, written once.
void MakeDotImage(DotImage& image, Marks marks, Charset charset, const std::string& key) {
  const int w = image.width, h = image.height;
  const double x0 = image.x, y0 = image.y;
  Surface mask(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
  // Half a pixel wider than the dot, so that dots that touch on paper touch
  // in whole pixels too.
  const double radius = DotRadiusPoints * MaskPixelsPerPoint + 0.5;
  const int r = static_cast<int>(std::ceil(radius));
  const int side = 2 * r + 1;
  Surface dot(cairo_image_surface_create(CAIRO_FORMAT_A8, side, side));
  if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_status(dot.get()) != CAIRO_STATUS_SUCCESS)
    throw std::bad_alloc();
  {
    Context d(cairo_create(dot.get()));
    // Whole pixels: where two dots meet, their edges' part-covered pixels
    // would leave a pale seam that one path of both does not.
    cairo_set_antialias(d.get(), CAIRO_ANTIALIAS_NONE);
    cairo_arc(d.get(), r + 0.5, r + 0.5, radius, 0, 2 * std::numbers::pi);
    cairo_fill(d.get());
  }
  cairo_surface_flush(dot.get());
  cairo_surface_flush(mask.get());
  const unsigned char* disc = cairo_image_surface_get_data(dot.get());
  const int discStride = cairo_image_surface_get_stride(dot.get());
  unsigned char* pixels = cairo_image_surface_get_data(mask.get());
  const int stride = cairo_image_surface_get_stride(mask.get());
  const auto stamp = [&](double x, double y) {
    const long cx = std::lround((x * PointsPerUnitX + DotRadiusPoints - x0) * MaskPixelsPerPoint);
    const long cy = std::lround((y * PointsPerUnitY + DotRadiusPoints - y0) * MaskPixelsPerPoint);
    if (cx + r < 0 || cy + r < 0 || cx - r >= w || cy - r >= h) return;
    for (int dy = 0; dy < side; ++dy) {
      const long py = cy - r + dy;
      if (py < 0 || py >= h) continue;
      unsigned char* row = pixels + py * stride;
      const unsigned char* from = disc + dy * discStride;
      for (int dx = 0; dx < side; ++dx) {
        const long px = cx - r + dx;
        if (px >= 0 && px < w) row[px] = std::max(row[px], from[dx]);
      }
    }
  };
  for (const LabelDot& d : marks.Dots()) stamp(d.x, d.y);
  for (const LabelGlyph& g : marks.glyphs) {
    for (const Position& p : GlyphDots({{g.x, g.y}, g.width, g.code}, charset))
      stamp(static_cast<double>(p.x), static_cast<double>(p.y));
  }
  cairo_surface_mark_dirty(mask.get());
  auto* name = new std::string(key);
  if (cairo_surface_set_mime_data(
          mask.get(), CAIRO_MIME_TYPE_UNIQUE_ID,
          reinterpret_cast<const unsigned char*>(name->data()), name->size(),
          [](void* p) { delete static_cast<std::string*>(p); }, name) != CAIRO_STATUS_SUCCESS) {
    delete name;
    throw std::bad_alloc();
  }
  image.mask = std::move(mask);
}

void PaintDotImage(cairo_t* cr, const DotImage& image, Rgb ink) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, ink.r, ink.g, ink.b);
  cairo_translate(cr, image.x, image.y);
  cairo_scale(cr, 1 / MaskPixelsPerPoint, 1 / MaskPixelsPerPoint);
  cairo_mask_surface(cr, image.mask.get(), 0, 0);
  cairo_restore(cr);
}

// Which parts of a page of ink have been inked, in tiles of a few pixels.
// On blank paper adding ink is composing it over (nothing under it to
// cover), and for A8 images many times faster; so a copy is added where
// no tile under it was inked before, and composed over elsewhere.
class InkTiles {
 public:
  void Reset(int width, int height) {
    across_ = (width + Side - 1) / Side;
    down_ = (height + Side - 1) / Side;
    inked_.assign(static_cast<std::size_t>(across_) * static_cast<std::size_t>(down_), 0);
  }

  // Marks the device box from (x0, y0) to (x1, y1) inked: true when none
  // of it was before.
  bool Ink(double x0, double y0, double x1, double y1) {
    const int tx0 = Tile(x0, across_), tx1 = Tile(std::ceil(x1) - 1, across_);
    const int ty0 = Tile(y0, down_), ty1 = Tile(std::ceil(y1) - 1, down_);
    bool blank = true;
    for (int ty = ty0; ty <= ty1; ++ty) {
      unsigned char* row = inked_.data() + static_cast<std::ptrdiff_t>(ty) * across_;
      for (int tx = tx0; tx <= tx1; ++tx) {
        blank = blank && row[tx] == 0;
        row[tx] = 1;
      }
    }
    return blank;
  }

 private:
  static constexpr int Side = 8;
  int across_ = 0, down_ = 0;
  std::vector<unsigned char> inked_;

  // The tile of a pixel coordinate, kept to the page (a box past its edge
  // counts the edge's tiles: more than it needs, never less).
  static int Tile(double at, int tiles) {
    const double tile = std::floor(at / Side);
    return static_cast<int>(std::clamp(tile, 0.0, std::max(0.0, tiles - 1.0)));
  }
};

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
  // After cairo ran out of memory its surfaces cannot be trusted to be
  // destroyed (cairo 1.16 crashes in it): the copies are left to the end of
  // the process, which is near.
  void Abandon() {
    for (auto* pieces : {&labels_, &dotSets_, &texts_}) {
      for (Piece& p : *pieces) {
        static_cast<void>(p.copy.release());
        if (p.image) static_cast<void>(p.image->mask.release());
      }
    }
    for (auto& [key, p] : glyphs_) static_cast<void>(p.copy.release());
  }

  // `raster`: the pages are images of `copies`' format (A8 when they are
  // ink alone), else vector pages.
  LabelPainter(const CutJob& job, Rgb ink, bool raster, cairo_format_t copies, Charset charset,
               TextStyle style)
      : job_(job), ink_(ink), raster_(raster), copyFormat_(copies), text_(charset, style) {}

  // Before a page of ink (an A8 image of `width` x `height` pixels) is
  // painted.
  void NewInkPage(int width, int height) { tiles_.Reset(width, height); }

  // Before a page is painted: the sets the cutter let go are forgotten (their
  // places may now hold others), and the uses of what the page paints are
  // counted, so that art that repeats on it is copied from its first use.
  void BeginPage(std::span<const int> labels, const FreedParts& freed) {
    Forget(freed.distinct, labels_);
    Forget(freed.dotSets, dotSets_);
    Forget(freed.texts, texts_);
    labels_.resize(job_.distinct.size());
    dotSets_.resize(job_.dotSets.size());
    texts_.resize(job_.texts.size());
    ++page_;
    for (int id : labels) {
      if (id == BlankLabel) continue;
      ++labels_[static_cast<std::size_t>(id)].uses;
      const LabelParts parts = job_.distinct[static_cast<std::size_t>(id)];
      if (parts.dots != NoPart) {
        Piece& set = dotSets_[static_cast<std::size_t>(parts.dots)];
        ++set.uses;
        set.page = page_;
      }
      if (parts.text == NoPart) continue;
      ++texts_[static_cast<std::size_t>(parts.text)].uses;
      for (const LabelGlyph& g : job_.texts[static_cast<std::size_t>(parts.text)]) {
        const auto [at, added] = glyphs_.try_emplace(GlyphKey(g));
        if (added) at->second.blank = GlyphDots({{0, 0}, g.width, g.code}, text_.charset()).empty();
        ++at->second.uses;
      }
    }
    // The pixels of dense sets this page does not paint are let go: the
    // cutter may keep a page's worth of such sets, each some kilobytes
    // packed and its image hundreds.
    for (Piece& set : dotSets_)
      if (set.image && set.page != page_) set.image->mask.reset();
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
      PaintPiece(cr, glyph, {nullptr, std::span(&atCorner, 1)});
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
    int uses = 0;  // times it is painted in the job so far, this page's included
    Surface copy;
    double x = 0, y = 0;  // device position of an image copy's corner from the piece's
    std::size_t bytes = 0;
    bool blank = false;  // a character that prints no dot
    // Which glyph of the picture font a set of dots is: a number of its own
    // rather than its place, which another set may take later.
    int fontKey = -1;
    // Of a dense set in a PDF, placed at its first use. Its pixels are kept
    // while the pages use the set; made again under the same key, the PDF
    // names its first image.
    std::optional<DotImage> image;
    int imageKey = -1;
    std::int64_t page = -1;  // the last page that paints it
  };

  const CutJob& job_;
  Rgb ink_;
  bool raster_;
  cairo_format_t copyFormat_;
  LabelText text_;
  PictureFont pictures_;
  std::vector<Piece> labels_, dotSets_, texts_;
  std::unordered_map<std::int64_t, Piece> glyphs_;
  std::size_t budget_ = ImageBudget;
  int nextFontKey_ = 0, nextImageKey_ = 0;
  std::int64_t page_ = -1;  // pages begun, less one
  InkTiles tiles_;          // of a page of ink

  bool InkPage() const { return copyFormat_ == CAIRO_FORMAT_A8; }

  // Draws a piece straight on, its ink's box marked on a page of ink.
  void DrawStraight(cairo_t* cr, Marks marks) {
    if (InkPage()) {
      cairo_matrix_t m;
      cairo_get_matrix(cr, &m);
      const cairo_rectangle_t e = DeviceExtents(marks, m);
      // A pixel more each way than the box of the dots' edges: antialiasing
      // reaches the pixels the edges cross, no further.
      tiles_.Ink(m.x0 + e.x - 1, m.y0 + e.y - 1, m.x0 + e.x + e.width + 1,
                 m.y0 + e.y + e.height + 1);
    }
    DrawMarks(cr, marks, ink_, text_.charset());
  }

  void Forget(const std::vector<int>& ids, std::vector<Piece>& pieces) {
    for (int id : ids) {
      const auto i = static_cast<std::size_t>(id);
      if (i >= pieces.size()) continue;
      budget_ += pieces[i].bytes;
      pieces[i] = Piece{};
    }
  }

  static std::int64_t GlyphKey(const LabelGlyph& g) {
    return (std::int64_t{g.width} << 8) | g.code;
  }
  Marks DotsOf(LabelParts p) const {
    if (p.dots == NoPart) return {};
    return {&job_.dotSets[static_cast<std::size_t>(p.dots)], {}};
  }
  Marks TextOf(LabelParts p) const {
    if (p.text == NoPart) return {};
    return {nullptr, job_.texts[static_cast<std::size_t>(p.text)]};
  }

  void ShowText(cairo_t* cr, Marks text) {
    cairo_save(cr);
    cairo_set_source_rgb(cr, ink_.r, ink_.g, ink_.b);
    text_.Show(cr, text.glyphs);
    cairo_restore(cr);
  }

  void PaintVector(cairo_t* cr, LabelParts parts, Marks dots, Marks text) {
    if (parts.dots != NoPart) {
      Piece& set = dotSets_[static_cast<std::size_t>(parts.dots)];
      // A dense set is an image, made at its first use and painted at each
      // (the PDF holds it once): as a glyph of the picture font its paths
      // would stay until the end of the job.
      if (dots.Dots().size() > DenseDots) {
        if (!set.image) {
          set.image = PlaceDotImage(cr, dots);
          set.imageKey = nextImageKey_++;
        }
        if (set.image->width > 0) {
          if (!set.image->mask)
            MakeDotImage(*set.image, dots, text_.charset(),
                         "tessivo-dots-" + std::to_string(set.imageKey));
          PaintDotImage(cr, *set.image, ink_);
        }
      } else if (set.uses >= PictureGlyphFrom) {
        if (set.fontKey < 0) set.fontKey = nextFontKey_++;
        cairo_save(cr);
        cairo_set_source_rgb(cr, ink_.r, ink_.g, ink_.b);
        pictures_.Show(cr, pictures_.Glyph(set.fontKey, dots.Dots()));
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
      DrawStraight(cr, marks);
      return;
    }
    PaintPixels(cr, piece, marks);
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
      // Counted as four bytes a pixel whatever the copy's format, so that the
      // same pieces are copied, and so drawn alike, on every kind of page.
      const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
      if (bytes > budget_) {
        DrawStraight(cr, marks);
        return;
      }
      piece.copy.reset(cairo_image_surface_create(copyFormat_, w, h));
      if (cairo_surface_status(piece.copy.get()) != CAIRO_STATUS_SUCCESS) {
        piece.copy.reset();
        DrawStraight(cr, marks);
        return;
      }
      piece.x = x0, piece.y = y0, piece.bytes = bytes;
      budget_ -= bytes;
      Context img(cairo_create(piece.copy.get()));
      cairo_matrix_t at = m;
      at.x0 = -x0, at.y0 = -y0;
      cairo_set_matrix(img.get(), &at);
      DrawMarks(img.get(), marks, ink_, text_.charset());
    }
    const double x = std::round(m.x0) + piece.x, y = std::round(m.y0) + piece.y;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    if (InkPage() && tiles_.Ink(x, y, x + cairo_image_surface_get_width(piece.copy.get()),
                                y + cairo_image_surface_get_height(piece.copy.get())))
      cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    cairo_set_source_surface(cr, piece.copy.get(), x, y);
    cairo_paint(cr);
    cairo_restore(cr);
  }
};

struct Job {
  CutJob measured;
  JobPlan plan;
  bool proof = false;
  Charset charset = Charset::Cp437;
  TextStyle text = TextStyle::Draft;
};

void SetColour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

void DrawOutlines(cairo_t* cr, const Job& job, PageSize page, Rgb colour) {
  const LabelLayout& l = job.plan.layout;
  cairo_save(cr);
  SetColour(cr, colour);
  cairo_set_line_width(cr, OutlineWidth);
  if (l.kind == LayoutKind::Paper) {
    // A faint line at every label pitch, so each label should sit between two.
    for (int k = 1; k * job.plan.contentHeight < page.heightInches; ++k) {
      cairo_move_to(cr, 0, k * job.plan.contentHeight);
      cairo_line_to(cr, page.widthInches, k * job.plan.contentHeight);
    }
  } else {
    for (const CellOrigin& at : l.cells) LabelEdge(cr, l, at);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

// Draws page `page`, whose labels are `labels`, with one unit an inch;
// `background` paints the paper first (an image has no paper of its own).
void DrawPage(cairo_t* cr, const Job& job, std::int64_t page, std::span<const int> labels,
              LabelPainter& painter, bool background) {
  const JobPlan& plan = job.plan;
  const LabelLayout& l = plan.layout;
  const PageSize size = PageOf(plan, page);
  if (job.proof) {
    FillBackground(cr, PaperColour);
  } else if (background) {
    FillBackground(cr, WhitePaper);
  }
  // The printer's calibration moves and stretches all that is on the page.
  cairo_save(cr);
  cairo_translate(cr, plan.adjust.offsetX, plan.adjust.offsetY);
  cairo_scale(cr, plan.adjust.scaleX, plan.adjust.scaleY);
  if (job.proof) DrawOutlines(cr, job, size, Outline);
  const std::int64_t first = plan.cells.First(page);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const int id = labels[i];
    if (id == BlankLabel) continue;
    const LabelPlace at = PlaceOf(plan, first + static_cast<std::int64_t>(i));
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
  if (plan.outline && !job.proof) DrawOutlines(cr, job, size, BlackInk);
  cairo_restore(cr);
}

// Measures the job and plans it: nothing is written before this succeeds.
bool Prepare(JobSource& stream, const LabelLayout& layout, const RenderOptions& options, Job& job,
             std::string& error, RenderReport& report) {
  report.failure = RenderFailure::BadJob;
  if (!(options.pitchInches > 0) || options.pitchInches > 100) {
    error = "the label pitch must be more than 0 and at most 100 inches";
    return false;
  }
  job.measured = MeasureLabels(stream, options.pitchInches);
  report.stream = job.measured.stream;
  report.inked = job.measured.inked;
  if (stream.Failed() || !stream.Rewind()) {
    error = "the job cannot be read";
    return false;
  }
  if (options.refuseBlank && job.measured.inked == 0) {
    error = "the job prints nothing: no dots and no text";
    return false;
  }
  job.proof = options.proof;
  job.charset = options.charset;
  job.text = options.text;
  if (!PlanLayout(layout, job.measured, options, job.plan, error)) return false;
  report.labels = job.measured.labelCount;
  report.pages = job.plan.cells.Pages();
  report.scale = job.plan.fit.scale;
  report.failure = RenderFailure::None;
  return true;
}

// Cuts the job page by page and hands each page's labels to `page`, with
// the painter made for the cut.
using PageWork =
    std::function<bool(std::int64_t page, std::span<const int> labels, LabelPainter& painter)>;

// `sound` says whether the drawing is still in order when the cut ends.
bool CutPages(JobSource& stream, const Job& job, Rgb ink, bool raster, cairo_format_t copies,
              const RenderOptions& options, RenderReport& report, const PageWork& work,
              const std::function<bool()>& sound) {
  LabelPainter* painter = nullptr;
  std::int64_t drawn = 0;
  PageCutter cutter(job.measured, job.plan.cells,
                    [&](std::int64_t page, std::span<const int> labels, FreedParts& freed) {
                      painter->BeginPage(labels, freed);
                      if (!work(page, labels, *painter)) return false;
                      drawn += static_cast<std::int64_t>(labels.size());
                      if (options.progress) options.progress(drawn, job.measured.labelCount);
                      return true;
                    });
  LabelPainter made(cutter.job(), ink, raster, copies, job.charset, job.text);
  painter = &made;
  StreamSummary summary = InterpretStream(stream, cutter);
  const bool whole = cutter.Finish(summary);
  report.stream = std::move(summary);
  if (!sound()) made.Abandon();
  return whole;
}

bool RenderPdf(JobSource& stream, const Job& job, const RenderOptions& options, std::ostream& out,
               std::string& error, RenderReport& report) {
  const PageSize first = PageOf(job.plan, 0);
  Surface surface(cairo_pdf_surface_create_for_stream(
      WriteToStream, &out, first.widthInches * PointsPerInch, first.heightInches * PointsPerInch));
  {
    Context cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), PointsPerInch, PointsPerInch);
    CutPages(
        stream, job, job.proof ? Ink : BlackInk, false, CAIRO_FORMAT_ARGB32, options, report,
        [&](std::int64_t page, std::span<const int> labels, LabelPainter& painter) {
          const PageSize size = PageOf(job.plan, page);
          cairo_pdf_surface_set_size(surface.get(), size.widthInches * PointsPerInch,
                                     size.heightInches * PointsPerInch);
          DrawPage(cr.get(), job, page, labels, painter, false);
          cairo_show_page(cr.get());
          // A context in error draws nothing more and shows no more pages.
          return cairo_status(cr.get()) == CAIRO_STATUS_SUCCESS;
        },
        [&] {
          return cairo_status(cr.get()) == CAIRO_STATUS_SUCCESS &&
                 cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS;
        });
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
      const cairo_status_t status = cairo_status(cr.get());
      report.failure =
          status == CAIRO_STATUS_NO_MEMORY ? RenderFailure::NoMemory : RenderFailure::Output;
      error = status == CAIRO_STATUS_WRITE_ERROR ? "the PDF could not be written"
                                                 : cairo_status_to_string(status);
      return false;
    }
  }
  cairo_surface_finish(surface.get());
  const cairo_status_t status = cairo_surface_status(surface.get());
  if (status != CAIRO_STATUS_SUCCESS || !out.flush()) {
    report.failure =
        status == CAIRO_STATUS_NO_MEMORY ? RenderFailure::NoMemory : RenderFailure::Output;
    error = status == CAIRO_STATUS_WRITE_ERROR || !out ? "the PDF could not be written"
                                                       : cairo_status_to_string(status);
    return false;
  }
  if (stream.Failed()) {
    report.failure = RenderFailure::BadJob;
    error = "the job cannot be read";
    return false;
  }
  return true;
}

// Writes page `page` of the job, encoded; false with `error` set.
using PageSink = std::function<bool(std::int64_t page, Surface image, std::string& error)>;
// An image to draw a page on, of a format and size, or null; it may hold an
// earlier page's pixels.
using BlankImage = std::function<Surface(cairo_format_t format, int width, int height)>;

Surface NewImage(cairo_format_t format, int width, int height) {
  Surface image(cairo_image_surface_create(format, width, height));
  if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return image;
}

// Black on white pages are drawn as their ink alone, a byte a pixel: a
// quarter of the memory to fill and to paint, and their PNG rows are the
// image's own. Black on white composes in ink as it does in grey (with
// ink a, paper is 255 - a in every channel), so the pixels are the same.
// The outline font's glyphs may be drawn in colour on a colour image.
bool InkPages(const Job& job) { return !job.proof && job.text == TextStyle::Draft; }

bool RenderPng(JobSource& stream, const Job& job, const RenderOptions& options,
               const BlankImage& blank, const PageSink& sink, std::string& error,
               RenderReport& report) {
  const double pixelsPerInch = options.pixelsPerInch;
  // Every page is checked before the first is drawn: the last page of the
  // continuous paper is the shortest, the others are alike.
  const PageSize size = PageOf(job.plan, 0);
  const double w = std::ceil(size.widthInches * pixelsPerInch - 1e-6);
  const double h = std::ceil(size.heightInches * pixelsPerInch - 1e-6);
  if (w > MaxPngSide || h > MaxPngSide) {
    report.failure = RenderFailure::BadJob;
    error = "a page of " + std::to_string(size.widthInches) + " x " +
            std::to_string(size.heightInches) + " in is too large for a PNG image at " +
            std::to_string(static_cast<int>(pixelsPerInch)) + " pixels per inch";
    return false;
  }
  const bool ink = InkPages(job);
  const cairo_format_t format = ink ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_RGB24;
  bool ok = true;
  CutPages(
      stream, job, job.proof ? Ink : BlackInk, true, ink ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_ARGB32,
      options, report,
      [&](std::int64_t page, std::span<const int> labels, LabelPainter& painter) {
        const PageSize at = PageOf(job.plan, page);
        const int pw =
            std::max(1, static_cast<int>(std::ceil(at.widthInches * pixelsPerInch - 1e-6)));
        const int ph =
            std::max(1, static_cast<int>(std::ceil(at.heightInches * pixelsPerInch - 1e-6)));
        Surface image = blank(format, pw, ph);
        if (!image) {
          report.failure = RenderFailure::NoMemory;
          error = "no memory for an image of that size";
          return ok = false;
        }
        if (ink) {
          // No ink yet: white paper. (A colour page paints its paper whole.)
          cairo_surface_flush(image.get());
          std::memset(cairo_image_surface_get_data(image.get()), 0,
                      static_cast<std::size_t>(cairo_image_surface_get_stride(image.get())) *
                          static_cast<std::size_t>(ph));
          cairo_surface_mark_dirty(image.get());
          painter.NewInkPage(pw, ph);
        }
        {
          Context cr(cairo_create(image.get()));
          cairo_scale(cr.get(), pixelsPerInch, pixelsPerInch);
          DrawPage(cr.get(), job, page, labels, painter, !ink);
        }
        cairo_surface_flush(image.get());
        if (!sink(page, std::move(image), error)) {
          report.failure = RenderFailure::Output;
          return ok = false;
        }
        return true;
      },
      [&] { return report.failure != RenderFailure::NoMemory; });
  if (ok && stream.Failed()) {
    report.failure = RenderFailure::BadJob;
    error = "the job cannot be read";
    return false;
  }
  return ok;
}

std::string CannotWrite(const std::filesystem::path& p) {
  return p.string() + ": " + std::strerror(errno);
}

// The job `times` over, each copy after the last, as the same job twice in
// one printer file would be: copies for a driver that makes none.
class RepeatedSource final : public JobSource {
 public:
  RepeatedSource(JobSource& once, int times) : once_(once), times_(times) {}
  std::size_t Read(std::uint8_t* into, std::size_t size) override {
    for (;;) {
      const std::size_t n = once_.Read(into, size);
      if (n > 0 || once_.Failed() || pass_ + 1 >= times_) return n;
      if (!once_.Rewind()) {
        failed_ = true;
        return 0;
      }
      ++pass_;
    }
  }
  bool Failed() const override { return failed_ || once_.Failed(); }
  bool Rewind() override {
    pass_ = 0;
    return once_.Rewind();
  }

 private:
  JobSource& once_;
  int times_;
  int pass_ = 0;
  bool failed_ = false;
};

// The continuous paper's pages are the preview's look, grey on a tint:
// written as grey, which is a third of the bytes to pack.
bool GreyPages(const Job& job) { return job.plan.layout.kind == LayoutKind::Paper; }

}  // namespace

bool PlanLayout(const LabelLayout& layout, const CutJob& cut, const RenderOptions& options,
                JobPlan& plan, std::string& error) {
  plan = {};
  if (cut.tooLong) {
    error = "the job feeds more paper than " +
            Thousands(static_cast<std::uint64_t>(MaxJobLabels(cut.bytes))) +
            " labels take at this pitch (" + Thousands(BaseJobLabels) +
            " and one for each byte of the job); print it in parts";
    return false;
  }
  plan.layout = layout;
  LabelLayout& l = plan.layout;
  const std::int64_t count = cut.labelCount;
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
  if (l.cells.empty()) {
    for (int row = 0; row < l.rows; ++row)
      for (int column = 0; column < l.columns; ++column)
        l.cells.push_back({l.left + column * l.pitchX, l.top + row * l.pitchY});
  }
  const int cells = static_cast<int>(l.cells.size());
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
  } else if (l.kind == LayoutKind::OwnSize) {
    plan.fit = FitContent(plan.contentWidth, plan.contentHeight, l.labelWidth, l.labelHeight,
                          l.labelMargin);
  } else {
    plan.fit = FitInk(JobInk(cut), l, options.fill);
  }
  plan.adjust = options.adjust;
  plan.outline = options.outline;
  plan.cells = {options.firstLabel - 1, cells, count};
  plan.paperLength = Inches(std::max(cut.stream.paperLength, cut.stream.head.y), UnitsPerInchY);
  return true;
}

LabelPlace PlaceOf(const JobPlan& plan, std::int64_t k) {
  const LabelLayout& l = plan.layout;
  const std::int64_t i = plan.cells.firstCell + k;
  const auto cell = static_cast<int>(i % plan.cells.cells);
  const CellOrigin& at = l.cells[static_cast<std::size_t>(cell)];
  return {static_cast<int>(i / plan.cells.cells), at.x, at.y};
}

PageSize PageOf(const JobPlan& plan, std::int64_t page) {
  const LabelLayout& l = plan.layout;
  if (l.kind != LayoutKind::Paper) return l.page;
  // The last page only as long as the paper the job fed, at least an inch.
  const double pageLength = l.rows * plan.contentHeight;
  return {l.page.widthInches, std::clamp(plan.paperLength - static_cast<double>(page) * pageLength,
                                         1.0, std::max(1.0, pageLength))};
}

bool PlanJob(const LabelLayout& layout, const CutJob& cut, const RenderOptions& options,
             JobPlan& plan, std::string& error) {
  if (!PlanLayout(layout, cut, options, plan, error)) return false;
  const std::int64_t pages = plan.cells.Pages();
  for (std::int64_t p = 0; p < pages; ++p) plan.pages.push_back(PageOf(plan, p));
  plan.places.reserve(static_cast<std::size_t>(cut.labelCount));
  for (std::int64_t k = 0; k < cut.labelCount; ++k) plan.places.push_back(PlaceOf(plan, k));
  return true;
}

namespace {

// The stream (its copies), the options with one copy, the prepared job and
// the report, as a drawing to one target gets them.
using DrawPrepared =
    std::function<bool(JobSource&, const RenderOptions&, const Job&, RenderReport&)>;

// What every target shares: copies drawn as the job repeated, the report
// begun afresh, the job measured and laid out, and memory that runs out
// told as such.
bool RenderPrepared(JobSource& stream, const LabelLayout& layout, std::string& error,
                    const RenderOptions& options, RenderReport* report, const DrawPrepared& draw) {
  if (options.copies > 1) {
    RepeatedSource copies(stream, options.copies);
    RenderOptions once = options;
    once.copies = 1;
    return RenderPrepared(copies, layout, error, once, report, draw);
  }
  RenderReport local;
  RenderReport& r = report ? *report : local;
  r = {};
  try {
    Job job;
    if (!Prepare(stream, layout, options, job, error, r)) return false;
    return draw(stream, options, job, r);
  } catch (const std::bad_alloc&) {
    r.failure = RenderFailure::NoMemory;
    error = "not enough memory to draw the job";
    return false;
  }
}

}  // namespace

bool RenderLabels(JobSource& stream, const LabelLayout& layout, OutputFormat format,
                  std::ostream& out, std::string& error, const RenderOptions& options,
                  RenderReport* report) {
  return RenderPrepared(
      stream, layout, error, options, report,
      [&](JobSource& in, const RenderOptions& once, const Job& job, RenderReport& r) {
        if (format == OutputFormat::Pdf) return RenderPdf(in, job, once, out, error, r);
        if (job.plan.cells.Pages() > 1) {
          r.failure = RenderFailure::BadJob;
          error = "this job takes " + std::to_string(job.plan.cells.Pages()) +
                  " pages and a PNG stream holds one; write a PDF, or PNG files";
          return false;
        }
        const bool grey = GreyPages(job);
        return RenderPng(
            in, job, once, NewImage,
            [&](std::int64_t, Surface image, std::string& e) {
              if (WritePngImage(image.get(), out, grey)) return true;
              e = "the PNG image could not be written";
              return false;
            },
            error, r);
      });
}

bool RenderLabels(std::span<const std::uint8_t> stream, const LabelLayout& layout,
                  OutputFormat format, std::ostream& out, std::string& error,
                  const RenderOptions& options, RenderReport* report) {
  SpanSource source(stream);
  return RenderLabels(source, layout, format, out, error, options, report);
}

[[gnu::noinline]] void ReserveStack() {
  // Touched a page at a time, so that every page of it is mapped.
  constexpr std::size_t Reserve = 1u << 20;
  unsigned char stack[Reserve];
  volatile unsigned char* touch = stack;
  for (std::size_t i = 0; i < Reserve; i += 4096) touch[i] = 0;
  touch[Reserve - 1] = 0;
}

void KeepDrawingMemory() {
  // Up to this much free memory at the top of the heap is kept.
  constexpr int Kept = 16 << 20;
  mallopt(M_TRIM_THRESHOLD, Kept);
}

std::filesystem::path PageFile(const std::filesystem::path& out, std::int64_t page,
                               std::int64_t pages) {
  if (pages <= 1) return out;
  const std::size_t width = std::to_string(pages).size();
  std::string number = std::to_string(page + 1);
  number.insert(0, width - number.size(), '0');
  std::filesystem::path file = out;
  file.replace_filename(out.stem().string() + "-" + number + out.extension().string());
  return file;
}

std::vector<std::filesystem::path> PageFiles(const std::filesystem::path& out, int pages) {
  std::vector<std::filesystem::path> files;
  for (int p = 0; p < std::max(1, pages); ++p) files.push_back(PageFile(out, p, pages));
  return files;
}

bool RenderLabelsToFile(JobSource& stream, const LabelLayout& layout, OutputFormat format,
                        const std::filesystem::path& out, std::string& error,
                        const RenderOptions& options, RenderReport* report) {
  return RenderPrepared(
      stream, layout, error, options, report,
      [&](JobSource& in, const RenderOptions& once, const Job& job, RenderReport& r) {
        if (format == OutputFormat::Pdf) {
          std::ofstream file(out, std::ios::binary | std::ios::trunc);
          if (!file) {
            r.failure = RenderFailure::Output;
            error = CannotWrite(out);
            return false;
          }
          if (RenderPdf(in, job, once, file, error, r)) return true;
          error = out.string() + ": " + error;
          return false;
        }
        const std::int64_t pages = job.plan.cells.Pages();
        // Pages are packed on the machine's cores as they are drawn, each to
        // a file of its own.
        PngWriters writers(GreyPages(job));
        const bool drawn = RenderPng(
            in, job, once,
            [&](cairo_format_t kind, int width, int height) {
              return writers.Blank(kind, width, height);
            },
            [&](std::int64_t page, Surface image, std::string& e) {
              return writers.Write(PageFile(out, page, pages), std::move(image), e);
            },
            error, r);
        std::string late;
        const bool written = writers.Finish(late);
        if (drawn && !written) {
          r.failure = RenderFailure::Output;
          error = late;
        }
        return drawn && written;
      });
}

bool RenderLabelsToFile(std::span<const std::uint8_t> stream, const LabelLayout& layout,
                        OutputFormat format, const std::filesystem::path& out, std::string& error,
                        const RenderOptions& options, RenderReport* report) {
  SpanSource source(stream);
  return RenderLabelsToFile(source, layout, format, out, error, options, report);
}

}  // namespace printing
