// A label's marks as text and glyphs: the printed characters as lines of
// text in a font (the draft font's dots, or an outline font), and a picture
// that repeats as one glyph of a font of the job's pictures. A PDF then
// carries each drawing once (a Type 3 font), each line as one text
// operation that a reader can search and copy, and each copy of a picture
// as one glyph shown.
#pragma once

#include <cairo.h>

#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "printing/labels/label_cut.h"
#include "printing/labels/text_drawing.h"
#include "printing/stream/draft_font.h"

namespace printing {

// The UTF-8 of a printed code on that table: what a reader of the PDF gets.
// A code that prints nothing is a blank.
const std::string& CodeText(unsigned char code, Charset charset);

struct FontFaceDeleter {
  void operator()(cairo_font_face_t* f) const { cairo_font_face_destroy(f); }
};
using FontFace = std::unique_ptr<cairo_font_face_t, FontFaceDeleter>;

// The printed characters of labels as text. The user space of `cr` is in
// points from the label's top left corner, as the label painter has it.
class LabelText {
 public:
  LabelText(Charset charset, TextStyle style);

  // The glyphs of a label, in the order printed, as one text operation a
  // line: a run of characters on one needle row at one pitch. Blanks at
  // the ends of a run are left out; those between words stay, so the text
  // reads with its spaces.
  void Show(cairo_t* cr, std::span<const LabelGlyph> glyphs);

  Charset charset() const { return charset_; }
  TextStyle style() const { return style_; }

 private:
  cairo_font_face_t* DraftFace(std::int32_t width);
  void ShowRun(cairo_t* cr, std::span<const LabelGlyph> run);

  Charset charset_;
  TextStyle style_;
  std::map<std::int32_t, FontFace> draft_;  // one a pitch: a dot stays round at any pitch
  FontFace outline_;
  double outlineAdvance_ = 0, outlineCapHeight_ = 0;  // of the outline font at size 1
  // Kept between calls, so a line costs no allocation.
  std::vector<cairo_glyph_t> glyphs_;
  std::vector<cairo_text_cluster_t> clusters_;
  std::string utf8_;
};

// The job's pictures (sets of dots that repeat) as the glyphs of one font.
// Each glyph keeps its own copy of the dots: a PDF draws its fonts' glyphs
// when it is finished, after the job's marks may have gone.
class PictureFont {
 public:
  PictureFont();

  // The glyph of a set of dots, in points from its top left corner; `key`
  // names the set (the same key, the same glyph).
  unsigned long Glyph(int key, const LabelDots& dots);
  // Paints the glyph with its top left corner at the origin of `cr`.
  void Show(cairo_t* cr, unsigned long glyph);

 private:
  struct Drawings;
  std::shared_ptr<Drawings> drawings_;
  FontFace face_;
  std::map<int, unsigned long> glyphs_;
};

}  // namespace printing
