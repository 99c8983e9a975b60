// A job is continuous paper; a label is one label pitch of it, counted from
// the top of the job. Cutting keeps each label's marks exactly, relative to
// the label's top left corner, and keeps a label that repeats only once.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "printing/stream/printer_stream.h"

namespace printing {

// Marks of one label, in printer units (see printer_stream.h) from its top
// left corner. 32 bits: a label is a few inches of paper at most.
struct LabelDot {
  std::int32_t x = 0, y = 0;
  friend bool operator==(const LabelDot&, const LabelDot&) = default;
};

struct LabelGlyph {
  std::int32_t x = 0, y = 0;
  std::int32_t width = 0;
  unsigned char code = ' ';
  friend bool operator==(const LabelGlyph&, const LabelGlyph&) = default;
};

// The marks of one label as the printer made them.
struct LabelMarks {
  std::vector<LabelDot> dots;  // in the order the printer struck them
  std::vector<LabelGlyph> glyphs;
  friend bool operator==(const LabelMarks&, const LabelMarks&) = default;
};

inline constexpr int BlankLabel = -1;
// A few bytes can feed miles of paper (a form feed on a form of 255
// inches, at a pitch of a feed): a job is cut at most this many labels long.
inline constexpr std::int64_t MaxJobLabels = 100000;
inline constexpr int NoPart = -1;

// A label as its two parts: its dots (the picture) and its text, each an
// index into the job's sets, or NoPart when it has none.
struct LabelParts {
  int dots = NoPart;
  int text = NoPart;
  friend bool operator==(const LabelParts&, const LabelParts&) = default;
};

struct CutJob {
  StreamSummary stream;
  std::int64_t pitch = 0;  // one label, in printer units down
  // Each different set of dots and each different text once: the labels of
  // a job mostly share their picture, and a run of labels its text too.
  std::vector<std::vector<LabelDot>> dotSets;
  std::vector<std::vector<LabelGlyph>> texts;
  std::vector<LabelParts> distinct;  // each different label once
  // Label k of the job, from the top, is distinct[labels[k]], or blank.
  // At least one label, and as many as the paper is long, but no more
  // than MaxJobLabels: then tooLong is set and the rest is left out.
  std::vector<int> labels;
  bool tooLong = false;
  std::int64_t right = 0;  // how far across the furthest mark reaches, printer units
  // How far below its label's top the lowest mark reaches, printer units:
  // more than the pitch when a mark starts near a label's end and runs on.
  std::int64_t bottom = 0;
};

// The marks of distinct label `id`, put together from its parts.
LabelMarks MarksOf(const CutJob& job, int id);

// The pitch in inches must be positive; it is rounded to the finest feed.
CutJob CutLabels(std::span<const std::uint8_t> stream, double pitchInches);

}  // namespace printing
