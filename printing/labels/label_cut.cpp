#include "printing/labels/label_cut.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "printing/stream/draft_font.h"

namespace printing {
namespace {

// FNV-1a over the marks' values: sets that repeat hash alike, and a full
// comparison settles a clash.
class Hasher {
 public:
  void Mix(std::int64_t v) {
    for (int i = 0; i < 8; ++i) {
      h_ ^= static_cast<std::uint64_t>(v >> (8 * i)) & 0xFF;
      h_ *= 1099511628211ull;
    }
  }
  std::uint64_t Value() const { return h_; }

 private:
  std::uint64_t h_ = 14695981039346656037ull;
};

std::uint64_t Hash(const std::vector<LabelDot>& dots) {
  Hasher h;
  h.Mix(static_cast<std::int64_t>(dots.size()));
  for (const LabelDot& d : dots) h.Mix((std::int64_t{d.x} << 32) ^ d.y);
  return h.Value();
}

std::uint64_t Hash(const std::vector<LabelGlyph>& glyphs) {
  Hasher h;
  h.Mix(static_cast<std::int64_t>(glyphs.size()));
  for (const LabelGlyph& g : glyphs) {
    h.Mix((std::int64_t{g.x} << 32) ^ g.y);
    h.Mix((std::int64_t{g.width} << 8) ^ g.code);
  }
  return h.Value();
}

std::uint64_t Hash(LabelParts p) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.dots)) << 32) |
         static_cast<std::uint32_t>(p.text);
}

// Each different value once: the index of `value` in `kept`, added if new.
template <typename Value>
class Interned {
 public:
  int Keep(const Value& value, std::vector<Value>& kept) {
    std::vector<int>& same = byHash_[Hash(value)];
    for (int id : same) {
      if (kept[static_cast<std::size_t>(id)] == value) return id;
    }
    const int id = static_cast<int>(kept.size());
    kept.push_back(value);  // copied at its size, not the open label's capacity
    same.push_back(id);
    return id;
  }

 private:
  std::unordered_map<std::uint64_t, std::vector<int>> byHash_;
};

// Marks arrive in stream order, which is label after label except where
// the paper is fed back: the label being filled is open, the others are
// kept once each; a mark for a kept label opens it again.
class Cutter final : public MarkSink {
 public:
  explicit Cutter(std::int64_t pitch) { job_.pitch = pitch; }

  void Dot(Position at) override {
    if (PastLimit(at.y)) return;
    const std::int64_t top = Open(at.y);
    job_.right = std::max(job_.right, at.x + UnitsPerInchX / 72);
    job_.bottom = std::max(job_.bottom, at.y - top + NeedlePitchY);
    open_.dots.push_back({static_cast<std::int32_t>(at.x), static_cast<std::int32_t>(at.y - top)});
  }

  void Character(const Glyph& g) override {
    if (PastLimit(g.at.y)) return;
    const std::int64_t top = Open(g.at.y);
    job_.right = std::max(job_.right, g.at.x + g.width);
    job_.bottom = std::max(job_.bottom, g.at.y - top + GlyphRowCount * NeedlePitchY);
    open_.glyphs.push_back({static_cast<std::int32_t>(g.at.x),
                            static_cast<std::int32_t>(g.at.y - top),
                            static_cast<std::int32_t>(g.width), g.code});
  }

  CutJob Finish(StreamSummary summary) {
    Close();
    const std::int64_t length = std::max<std::int64_t>(summary.paperLength, 1);
    std::int64_t labels = (length + job_.pitch - 1) / job_.pitch;
    if (labels > MaxJobLabels) {
      job_.tooLong = true;
      labels = MaxJobLabels;
    }
    const auto count = static_cast<std::size_t>(labels);
    if (job_.labels.size() < count) job_.labels.resize(count, BlankLabel);
    job_.stream = std::move(summary);
    return std::move(job_);
  }

 private:
  CutJob job_;
  LabelMarks open_;
  std::int64_t openIndex_ = -1;
  Interned<std::vector<LabelDot>> dotSets_;
  Interned<std::vector<LabelGlyph>> texts_;
  Interned<LabelParts> labels_;

  bool PastLimit(std::int64_t y) {
    if (y / job_.pitch < MaxJobLabels) return false;
    job_.tooLong = true;
    return true;
  }

  // Opens the label that a mark at `y` falls in; its top, in printer units.
  std::int64_t Open(std::int64_t y) {
    const std::int64_t index = y / job_.pitch;
    if (index != openIndex_) {
      Close();
      openIndex_ = index;
      const auto i = static_cast<std::size_t>(index);
      if (i < job_.labels.size() && job_.labels[i] != BlankLabel) {
        open_ = MarksOf(job_, job_.labels[i]);
      }
    }
    return index * job_.pitch;
  }

  void Close() {
    if (openIndex_ < 0) return;
    const auto i = static_cast<std::size_t>(openIndex_);
    if (job_.labels.size() <= i) job_.labels.resize(i + 1, BlankLabel);
    job_.labels[i] = Keep();
    open_.dots.clear();
    open_.glyphs.clear();
    openIndex_ = -1;
  }

  int Keep() {
    if (open_.dots.empty() && open_.glyphs.empty()) return BlankLabel;
    LabelParts parts;
    if (!open_.dots.empty()) parts.dots = dotSets_.Keep(open_.dots, job_.dotSets);
    if (!open_.glyphs.empty()) parts.text = texts_.Keep(open_.glyphs, job_.texts);
    return labels_.Keep(parts, job_.distinct);
  }
};

}  // namespace

LabelMarks MarksOf(const CutJob& job, int id) {
  LabelMarks marks;
  const LabelParts parts = job.distinct[static_cast<std::size_t>(id)];
  if (parts.dots != NoPart) marks.dots = job.dotSets[static_cast<std::size_t>(parts.dots)];
  if (parts.text != NoPart) marks.glyphs = job.texts[static_cast<std::size_t>(parts.text)];
  return marks;
}

CutJob CutLabels(std::span<const std::uint8_t> stream, double pitchInches) {
  const auto pitch =
      std::max<std::int64_t>(1, std::llround(pitchInches * static_cast<double>(UnitsPerInchY)));
  Cutter cutter(pitch);
  StreamSummary summary = InterpretStream(stream, cutter);
  return cutter.Finish(std::move(summary));
}

}  // namespace printing
