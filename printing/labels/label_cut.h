// A job is continuous paper; a label is one label pitch of it, counted from
// the top of the job. Cutting keeps each label's marks exactly, relative to
// the label's top left corner, as a set (a mark struck again adds nothing),
// and keeps a label that repeats only once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "printing/labels/label_dots.h"
#include "printing/stream/printer_stream.h"

namespace printing {

// A character of a label, in printer units from its top left corner.
struct LabelGlyph {
  std::int32_t x = 0, y = 0;
  std::int32_t width = 0;
  unsigned char code = ' ';
  friend bool operator==(const LabelGlyph&, const LabelGlyph&) = default;
};

// The marks of one label as the printer made them, each once, in the order
// they were first struck.
struct LabelMarks {
  LabelDots dots;
  std::vector<LabelGlyph> glyphs;
  friend bool operator==(const LabelMarks&, const LabelMarks&) = default;
};

inline constexpr int BlankLabel = -1;
// A few bytes can feed miles of paper (a form feed on a form of 255 inches,
// at a pitch of a feed), and every label of paper costs time to draw: a job
// may feed this many labels, and one more for each of its bytes, so that
// its cost stays in proportion to its bytes. A job of labels of its own
// holds far more than a byte for each.
inline constexpr std::int64_t BaseJobLabels = 100000;
constexpr std::int64_t MaxJobLabels(std::uint64_t bytes) {
  return BaseJobLabels + static_cast<std::int64_t>(bytes);
}
inline constexpr int NoPart = -1;

// A label as its two parts: its dots (the picture) and its text, each an
// index into the job's sets, or NoPart when it has none.
struct LabelParts {
  int dots = NoPart;
  int text = NoPart;
  friend bool operator==(const LabelParts&, const LabelParts&) = default;
};

// Where marks ink within a label, in printer units from its top left corner.
struct InkUnits {
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;
  bool empty = true;
  void Add(std::int64_t x, std::int64_t y) {
    if (empty) {
      left = right = x, top = bottom = y, empty = false;
      return;
    }
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
  }
};

struct CutJob {
  StreamSummary stream;
  std::int64_t pitch = 0;       // one label, in printer units down
  std::uint64_t bytes = 0;      // of the stream
  std::uint64_t inked = 0;      // dots and characters other than blanks
  std::int64_t labelCount = 0;  // at least one, as many as the paper is long
  // Each different set of dots and each different text once: the labels of
  // a job mostly share their picture, and a run of labels its text too.
  // Cut page by page, a set no page uses any more may be let go, and its
  // place taken by another (see PageCutter).
  std::vector<LabelDots> dotSets;
  std::vector<std::vector<LabelGlyph>> texts;
  std::vector<LabelParts> distinct;  // each different label once
  // Label k of the job, from the top, is distinct[labels[k]], or blank:
  // every label of a whole cut (CutLabels), none of a measured one.
  std::vector<int> labels;
  // The job feeds more than MaxJobLabels(bytes) labels: it is refused and
  // the rest is left out.
  bool tooLong = false;
  std::int64_t right = 0;  // how far across the furthest mark reaches, printer units
  // How far below its label's top the lowest mark reaches, printer units:
  // more than the pitch when a mark starts near a label's end and runs on.
  std::int64_t bottom = 0;
  // Where the marks of all labels ink, taken together (dots where they are
  // placed, characters by their drawn dots): kept by a measure, so that a
  // job cut page by page is placed on its labels as a whole cut would be.
  InkUnits ink;
};

// The marks of distinct label `id`, put together from its parts.
LabelMarks MarksOf(const CutJob& job, int id);

// The pitch in inches must be positive; it is rounded to the finest feed.
std::int64_t PitchUnits(double pitchInches);

// The whole job cut, every label kept: for a job in memory.
CutJob CutLabels(std::span<const std::uint8_t> stream, double pitchInches);

// The job's size and reach without its marks: what a plan needs, in memory
// that does not grow with the job.
CutJob MeasureLabels(ByteSource& stream, double pitchInches);

// Where the labels of a job fall on its pages: label k in cell
// firstCell + k of the pages' cells, `cells` a page.
struct PageCells {
  std::int64_t firstCell = 0;
  std::int64_t cells = 1;
  std::int64_t labels = 1;  // of the job
  std::int64_t PageOf(std::int64_t label) const { return (firstCell + label) / cells; }
  std::int64_t Pages() const { return std::max<std::int64_t>(1, PageOf(labels - 1) + 1); }
  // The first label of page p, and one past its last.
  std::int64_t First(std::int64_t page) const {
    return std::clamp<std::int64_t>(page * cells - firstCell, 0, labels);
  }
  std::int64_t End(std::int64_t page) const { return First(page + 1); }
};

// Sets let go after a page, so their places in the job's vectors can be
// taken by others: whoever keeps something for a set forgets it.
struct FreedParts {
  std::vector<int> dotSets, texts, distinct;
};

struct CutterState;

// Cuts a stream into labels as it comes and hands on each page of them
// once no more marks can fall on it (a mark on a later label ends it). A
// mark fed back onto a page already handed on is left out, with a warning.
// Holds the labels of one page and the sets of the pages before it up to a
// budget, so a job of any length costs the same memory.
class PageCutter final : public MarkSink {
 public:
  // `labels` are the labels of the page, each an index into job().distinct
  // or BlankLabel; false stops the job (nothing more is handed on).
  using PageDone =
      std::function<bool(std::int64_t page, std::span<const int> labels, FreedParts& freed)>;

  PageCutter(const CutJob& measured, PageCells cells, PageDone done);
  ~PageCutter();
  PageCutter(const PageCutter&) = delete;
  PageCutter& operator=(const PageCutter&) = delete;

  void Dot(Position at) override;
  void Character(const Glyph& glyph) override;
  // Hands on the pages still to come; false when a page was refused.
  bool Finish(StreamSummary& summary);
  const CutJob& job() const;

 private:
  std::unique_ptr<CutterState> state_;
};

}  // namespace printing
