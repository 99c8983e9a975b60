#include "printing/labels/label_fonts.h"

#include <array>
#include <cmath>

#include "printing/pages/paper_drawing.h"
#include "printing/text/cp437_text.h"

// fontconfig keeps what it parsed of its configuration and the patterns
// cairo resolved a toy font to for the life of the process, out of
// LeakSanitizer's sight: not leaks of ours, in a sanitized build only.
#if defined(__SANITIZE_ADDRESS__)
#define TESSIVO_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSIVO_LSAN 1
#endif
#endif
#ifdef TESSIVO_LSAN
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace printing {
namespace {

// A label's art is in points (see label_render.cpp); so are the fonts'.
constexpr double PointsPerInch = 72;
constexpr double PointsPerUnitX = PointsPerInch / UnitsPerInchX;
constexpr double PointsPerUnitY = PointsPerInch / UnitsPerInchY;
constexpr double DotPoints = DotDiameterInches * PointsPerInch;
// Capitals stand on the top 7 needles: the baseline is below the 7th.
constexpr int BaselineRow = 7;
constexpr double BaselinePoints = BaselineRow * NeedlePitchY * PointsPerUnitY;

const cairo_user_data_key_t FaceDataKey{};

// Round dots of ink, as the printer strikes them: strokes of no length
// with round caps, the smallest a PDF can carry a disc in.
template <typename Each>
void StrokeDots(cairo_t* cr, Each each) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, DotPoints);
  each([cr](double x, double y) {
    cairo_move_to(cr, x + DotPoints / 2, y + DotPoints / 2);
    cairo_rel_line_to(cr, 0, 0);
  });
  cairo_stroke(cr);
}

struct DraftFaceData {
  std::int32_t width;  // of a character's cell, printer units
  Charset charset;
};

// A glyph of the draft font is a code, its origin on the baseline at the
// left of its cell.
cairo_status_t DraftGlyph(cairo_scaled_font_t* font, unsigned long glyph, cairo_t* cr,
                          cairo_text_extents_t* extents) {
  const auto* data = static_cast<const DraftFaceData*>(
      cairo_font_face_get_user_data(cairo_scaled_font_get_font_face(font), &FaceDataKey));
  extents->x_advance = data->width * PointsPerUnitX;
  const auto dots =
      GlyphDots({{0, 0}, data->width, static_cast<unsigned char>(glyph)}, data->charset);
  if (dots.empty()) return CAIRO_STATUS_SUCCESS;
  StrokeDots(cr, [&](auto dot) {
    for (const Position& p : dots)
      dot(static_cast<double>(p.x) * PointsPerUnitX,
          static_cast<double>(p.y) * PointsPerUnitY - BaselinePoints);
  });
  return CAIRO_STATUS_SUCCESS;
}

// cairo leaves out a glyph whose ink lies beyond its font's extents, so
// these hold every dot a glyph can have.
cairo_status_t DraftExtents(cairo_scaled_font_t* font, cairo_t*, cairo_font_extents_t* extents) {
  const auto* data = static_cast<const DraftFaceData*>(
      cairo_font_face_get_user_data(cairo_scaled_font_get_font_face(font), &FaceDataKey));
  extents->ascent = BaselinePoints;
  extents->descent = (GlyphRowCount - BaselineRow) * NeedlePitchY * PointsPerUnitY;
  extents->height = extents->ascent + extents->descent;
  extents->max_x_advance = data->width * PointsPerUnitX;
  extents->max_y_advance = 0;
  return CAIRO_STATUS_SUCCESS;
}

bool Blank(unsigned char code, Charset charset) {
  const GlyphRows* rows = FindGlyph(code, charset);
  return !rows || *rows == GlyphRows{};
}

}  // namespace

const std::string& CodeText(unsigned char code, Charset charset) {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int c = 0; c < 256; ++c) {
      const auto byte = static_cast<char>(c);
      std::size_t failedAt = 0;
      const auto text = c < 0x20 || c == 0x7F
                            ? std::nullopt
                            : ConvertText("UTF-8", "CP437", std::string_view(&byte, 1), failedAt);
      t[static_cast<std::size_t>(c)] = text.value_or(" ");
    }
    return t;
  }();
  const auto c = static_cast<unsigned char>(charset == Charset::Epson ? code & 0x7F : code);
  return table[FindGlyph(c, charset) ? c : ' '];
}

LabelText::LabelText(Charset charset, TextStyle style) : charset_(charset), style_(style) {
  if (style_ != TextStyle::Outline) return;
  // fontconfig's monospace (DejaVu Sans Mono where it is installed),
  // measured once at size 1 to fit a line to its draft box.
  outline_.reset(
      cairo_toy_font_face_create("monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL));
  cairo_matrix_t identity;
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_scaled_font_t* font =
      cairo_scaled_font_create(outline_.get(), &identity, &identity, options);
  cairo_text_extents_t capital, wide;
  cairo_scaled_font_text_extents(font, "H", &capital);
  cairo_scaled_font_text_extents(font, "M", &wide);
  outlineAdvance_ = wide.x_advance > 0 ? wide.x_advance : 0.6;
  outlineCapHeight_ = capital.height > 0 ? capital.height : 0.73;
  cairo_scaled_font_destroy(font);
  cairo_font_options_destroy(options);
}

cairo_font_face_t* LabelText::DraftFace(std::int32_t width) {
  FontFace& face = draft_[width];
  if (!face) {
    face.reset(cairo_user_font_face_create());
    cairo_user_font_face_set_init_func(face.get(), DraftExtents);
    cairo_user_font_face_set_render_glyph_func(face.get(), DraftGlyph);
    cairo_font_face_set_user_data(face.get(), &FaceDataKey, new DraftFaceData{width, charset_},
                                  [](void* p) { delete static_cast<DraftFaceData*>(p); });
  }
  return face.get();
}

void LabelText::Show(cairo_t* cr, std::span<const LabelGlyph> glyphs) {
  std::size_t start = 0;
  while (start < glyphs.size()) {
    std::size_t end = start + 1;
    while (end < glyphs.size() && glyphs[end].y == glyphs[start].y &&
           glyphs[end].width == glyphs[start].width &&
           glyphs[end].x == glyphs[end - 1].x + glyphs[end - 1].width) {
      ++end;
    }
    std::size_t first = start, last = end;
    while (first < last && Blank(glyphs[first].code, charset_)) ++first;
    while (last > first && Blank(glyphs[last - 1].code, charset_)) --last;
    if (first < last) ShowRun(cr, glyphs.subspan(first, last - first));
    start = end;
  }
}

void LabelText::ShowRun(cairo_t* cr, std::span<const LabelGlyph> run) {
  const LabelGlyph& head = run.front();
  const double baseline = head.y * PointsPerUnitY + BaselinePoints;
  const double cell = head.width * PointsPerUnitX;
  utf8_.clear();
  if (style_ == TextStyle::Outline) {
    for (const LabelGlyph& g : run) utf8_ += CodeText(g.code, charset_);
    // Each character in the box of its draft drawing: as wide as the cell
    // up to its gap, capitals as tall as the draft's.
    cairo_save(cr);
    cairo_set_font_face(cr, outline_.get());
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, cell / outlineAdvance_, BaselinePoints / outlineCapHeight_);
    cairo_set_font_matrix(cr, &m);
    const double shift = cell / 6 - DotPoints / 2;  // the draft's ink sits left in its cell
    cairo_move_to(cr, head.x * PointsPerUnitX - shift, baseline);
    cairo_show_text(cr, utf8_.c_str());
    cairo_restore(cr);
    return;
  }
  glyphs_.clear();
  clusters_.clear();
  for (const LabelGlyph& g : run) {
    const std::string& text = CodeText(g.code, charset_);
    utf8_ += text;
    glyphs_.push_back({g.code, g.x * PointsPerUnitX, baseline});
    clusters_.push_back({static_cast<int>(text.size()), 1});
  }
  cairo_save(cr);
  cairo_set_font_face(cr, DraftFace(head.width));
  cairo_matrix_t identity;
  cairo_matrix_init_identity(&identity);
  cairo_set_font_matrix(cr, &identity);
  cairo_show_text_glyphs(cr, utf8_.data(), static_cast<int>(utf8_.size()), glyphs_.data(),
                         static_cast<int>(glyphs_.size()), clusters_.data(),
                         static_cast<int>(clusters_.size()), cairo_text_cluster_flags_t{});
  cairo_restore(cr);
}

struct PictureFont::Drawings {
  std::vector<LabelDots> glyphs;
};

namespace {

cairo_status_t PictureGlyph(cairo_scaled_font_t* font, unsigned long glyph, cairo_t* cr,
                            cairo_text_extents_t* extents) {
  extents->x_advance = 0;
  const auto* drawings = static_cast<const std::vector<LabelDots>*>(
      cairo_font_face_get_user_data(cairo_scaled_font_get_font_face(font), &FaceDataKey));
  if (glyph >= drawings->size() || (*drawings)[glyph].empty()) return CAIRO_STATUS_SUCCESS;
  StrokeDots(cr, [&](auto dot) {
    for (const LabelDot& d : (*drawings)[glyph]) dot(d.x * PointsPerUnitX, d.y * PointsPerUnitY);
  });
  return CAIRO_STATUS_SUCCESS;
}

// A picture is a label's dots, below and right of its corner: as far as
// the longest label (a pitch of 100 inches) and beyond the widest paper.
cairo_status_t PictureExtents(cairo_scaled_font_t*, cairo_t*, cairo_font_extents_t* extents) {
  constexpr double Reach = 200 * PointsPerInch;
  extents->ascent = 0;
  extents->descent = Reach;
  extents->height = Reach;
  extents->max_x_advance = Reach;
  extents->max_y_advance = 0;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

PictureFont::PictureFont()
    : drawings_(std::make_shared<Drawings>()), face_(cairo_user_font_face_create()) {
  cairo_user_font_face_set_init_func(face_.get(), PictureExtents);
  cairo_user_font_face_set_render_glyph_func(face_.get(), PictureGlyph);
  // The face keeps the drawings alive as long as cairo keeps the face.
  auto* owner = new std::shared_ptr<Drawings>(drawings_);
  cairo_font_face_set_user_data(face_.get(), &FaceDataKey, &drawings_->glyphs, nullptr);
  static const cairo_user_data_key_t OwnerKey{};
  cairo_font_face_set_user_data(face_.get(), &OwnerKey, owner,
                                [](void* p) { delete static_cast<std::shared_ptr<Drawings>*>(p); });
}

unsigned long PictureFont::Glyph(int key, const LabelDots& dots) {
  const auto [at, added] = glyphs_.try_emplace(key, drawings_->glyphs.size());
  if (added) drawings_->glyphs.push_back(dots);
  return at->second;
}

void PictureFont::Show(cairo_t* cr, unsigned long glyph) {
  cairo_save(cr);
  cairo_set_font_face(cr, face_.get());
  cairo_matrix_t identity;
  cairo_matrix_init_identity(&identity);
  cairo_set_font_matrix(cr, &identity);
  // A picture reads as a blank: a cluster of a space and the one glyph.
  const cairo_glyph_t shown{glyph, 0, 0};
  const cairo_text_cluster_t cluster{1, 1};
  cairo_show_text_glyphs(cr, " ", 1, &shown, 1, &cluster, 1, cairo_text_cluster_flags_t{});
  cairo_restore(cr);
}

}  // namespace printing
