#include "printing/labels/label_cut.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "printing/stream/draft_font.h"

namespace printing {
namespace {

// A multiply and a shift a value over the marks: sets that repeat hash
// alike, and a full comparison settles a clash.
class Hasher {
 public:
  void Mix(std::int64_t v) {
    h_ = (h_ ^ static_cast<std::uint64_t>(v)) * 0x9E3779B97F4A7C15ull;
    h_ ^= h_ >> 29;
  }
  std::uint64_t Value() const { return h_; }

 private:
  std::uint64_t h_ = 14695981039346656037ull;
};

std::uint64_t Hash(const LabelDots& dots) { return dots.Hash(); }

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

template <typename T>
std::size_t BytesOf(const std::vector<T>& v) {
  return v.size() * sizeof(T) + 64;
}
// Packed: what a dense set costs is its packed bytes, not eight a dot.
std::size_t BytesOf(const LabelDots& dots) { return dots.Bytes() + 64; }
std::size_t BytesOf(LabelParts) { return 64; }

// Each different value once, at a slot of `kept`; a slot let go is taken
// again by the next new value, so the vectors stay as long as the most
// values held at once.
template <typename Value>
class Store {
 public:
  int Keep(const Value& value, std::vector<Value>& kept, std::int64_t page) {
    const std::uint64_t h = Hash(value);
    std::vector<int>& same = byHash_[h];
    for (int id : same) {
      if (kept[static_cast<std::size_t>(id)] == value) {
        lastUse_[static_cast<std::size_t>(id)] = page;
        return id;
      }
    }
    int id;
    if (free_.empty()) {
      id = static_cast<int>(kept.size());
      kept.push_back(value);  // copied at its size, not the open label's capacity
      hash_.push_back(h);
      lastUse_.push_back(page);
    } else {
      id = free_.back();
      free_.pop_back();
      const auto i = static_cast<std::size_t>(id);
      kept[i] = value;
      hash_[i] = h;
      lastUse_[i] = page;
    }
    same.push_back(id);
    bytes_ += BytesOf(value);
    return id;
  }

  std::size_t bytes() const { return bytes_; }

  // Lets go of every value not used on `page`.
  void Trim(std::vector<Value>& kept, std::int64_t page, std::vector<int>& freed) {
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (lastUse_[i] == page || lastUse_[i] == Free) continue;
      auto bucket = byHash_.find(hash_[i]);
      std::erase(bucket->second, static_cast<int>(i));
      if (bucket->second.empty()) byHash_.erase(bucket);
      bytes_ -= BytesOf(kept[i]);
      kept[i] = Value{};
      lastUse_[i] = Free;
      free_.push_back(static_cast<int>(i));
      freed.push_back(static_cast<int>(i));
    }
  }

 private:
  static constexpr std::int64_t Free = -2;
  std::unordered_map<std::uint64_t, std::vector<int>> byHash_;
  std::vector<std::uint64_t> hash_;
  std::vector<std::int64_t> lastUse_;
  std::vector<int> free_;
  std::size_t bytes_ = 0;
};

// The dots of the open label as a set: a bit for every place a needle can
// strike across the paper, a row of them for each row the label's dots
// reach, so striking a place again costs a test and nothing is added.
class DotSet {
 public:
  bool Add(std::int32_t x, std::int32_t y) {
    if (x < 0 || x >= RowBits || y < 0 || y >= MaxRows) {
      return others_
          .insert((static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
                  static_cast<std::uint32_t>(y))
          .second;
    }
    const auto r = static_cast<std::size_t>(y);
    if (rows_.size() <= r) rows_.resize(r + 1);
    std::unique_ptr<std::uint64_t[]>& row = rows_[r];
    if (!row) {
      if (pool_.empty()) {
        row = std::make_unique<std::uint64_t[]>(RowWords);
      } else {
        row = std::move(pool_.back());
        pool_.pop_back();
      }
      used_.push_back(y);
    }
    const std::size_t w = static_cast<std::size_t>(x) / 64;
    first_ = std::min(first_, w);
    last_ = std::max(last_, w);
    std::uint64_t& word = row[w];
    const std::uint64_t bit = std::uint64_t{1} << (static_cast<unsigned>(x) % 64);
    if (word & bit) return false;
    word |= bit;
    return true;
  }

  // Every dot taken out, the rows kept for the next label. Only the words
  // across that dots were added in are cleared: a picture reaches a few
  // of a row's 128.
  void Clear() {
    for (std::int32_t y : used_) {
      std::unique_ptr<std::uint64_t[]>& row = rows_[static_cast<std::size_t>(y)];
      std::fill(row.get() + first_, row.get() + last_ + 1, 0);
      if (pool_.size() < PoolRows) {
        pool_.push_back(std::move(row));
      } else {
        row.reset();
      }
    }
    used_.clear();
    others_.clear();
    first_ = RowWords, last_ = 0;
  }

  // Every dot taken out and the rows let go. The index of the rows stays,
  // eight bytes a row reached, so that a label taken up again and let go
  // at every turn costs its rows, not its reach.
  void Release() {
    for (std::int32_t y : used_) rows_[static_cast<std::size_t>(y)].reset();
    used_ = decltype(used_){};
    pool_ = decltype(pool_){};
    others_ = decltype(others_){};
    first_ = RowWords, last_ = 0;
  }

 private:
  // Wider than the paper: a dot is struck left of the right margin.
  static constexpr std::int32_t RowBits = 8192;
  static constexpr std::size_t RowWords = RowBits / 64;
  // A label of 100 inches, the longest pitch.
  static constexpr std::int32_t MaxRows = 100 * UnitsPerInchY;
  static constexpr std::size_t PoolRows = 256;
  std::vector<std::unique_ptr<std::uint64_t[]>> rows_;
  std::vector<std::int32_t> used_;
  std::vector<std::unique_ptr<std::uint64_t[]>> pool_;
  std::unordered_set<std::uint64_t> others_;
  std::size_t first_ = RowWords, last_ = 0;  // the words across any dot was added in
};

bool GlyphBefore(const LabelGlyph& a, const LabelGlyph& b) {
  return std::tie(a.y, a.x, a.width, a.code) < std::tie(b.y, b.x, b.width, b.code);
}

// The marks of the label being filled, each once.
class OpenLabel {
 public:
  LabelMarks marks;

  void AddDot(LabelDot d) {
    if (!dots_.Add(d.x, d.y)) return;
    marks.dots.Add(d);
    if (!whole_) {
      repeats_ = true;
      if (marks.dots.size() >= settleAt_) Settle();
    }
  }
  // While the label waits, its rows are let go and its dots kept: the rows
  // of a label struck in every row are some 200 KB, its packed dots a few.
  // A mark that comes back is then tested only against those struck since
  // and may repeat an older one; Settle takes the repeats out when the
  // label is kept, and whenever its dots have doubled since the rows were
  // let go, so that marks coming back cost a few tests each however often
  // they come.
  void LetGoRows() {
    if (whole_) settleAt_ = 2 * marks.dots.size() + FewDots;
    whole_ = false;
    dots_.Release();
    marks.dots.Shrink();
  }
  // Each dot once, the first of each kept where it was.
  void Settle() {
    if (!repeats_) return;
    dots_.Clear();
    LabelDots once;
    for (const LabelDot& d : marks.dots)
      if (dots_.Add(d.x, d.y)) once.Add(d);
    marks.dots = std::move(once);
    whole_ = true;
    repeats_ = false;
  }
  // Characters are few a label: a repeat is taken out when there are twice
  // as many as the last time, so an overstruck line costs at most twice
  // its characters.
  void AddGlyph(const LabelGlyph& g) {
    marks.glyphs.push_back(g);
    if (marks.glyphs.size() >= compactAt_) {
      Compact();
      compactAt_ = std::max<std::size_t>(FewGlyphs, 2 * marks.glyphs.size());
    }
  }
  // Each character once, the first of each kept where it was.
  void Compact() {
    std::vector<LabelGlyph>& all = marks.glyphs;
    order_.resize(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) order_[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return GlyphBefore(all[a], all[b]); });
    repeat_.assign(all.size(), false);
    for (std::size_t i = 1; i < order_.size(); ++i) {
      if (all[order_[i]] == all[order_[i - 1]]) repeat_[order_[i]] = true;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (!repeat_[i]) all[kept++] = all[i];
    }
    all.resize(kept);
  }
  // `kept` into a cleared label.
  void Reopen(LabelMarks kept) {
    marks.dots = std::move(kept.dots);
    for (const LabelDot& d : marks.dots) dots_.Add(d.x, d.y);
    for (const LabelGlyph& g : kept.glyphs) AddGlyph(g);
  }
  bool Empty() const { return marks.dots.empty() && marks.glyphs.empty(); }
  void Clear() {
    dots_.Clear();
    marks.dots.clear();
    marks.glyphs.clear();
    compactAt_ = FewGlyphs;
    whole_ = true;
    repeats_ = false;
  }

 private:
  static constexpr std::size_t FewGlyphs = 256;
  static constexpr std::size_t FewDots = 4096;
  DotSet dots_;
  bool whole_ = true;         // the rows hold every dot of the label
  bool repeats_ = false;      // a dot may be in marks.dots twice
  std::size_t settleAt_ = 0;  // dots at which repeats are taken out, when not whole
  std::size_t compactAt_ = FewGlyphs;
  std::vector<std::uint32_t> order_;
  std::vector<bool> repeat_;
};

// What the marks of a stream reach, for a job that is measured or cut.
void Reach(CutJob& job, std::int64_t x, std::int64_t yInLabel, std::int64_t height) {
  job.right = std::max(job.right, x);
  job.bottom = std::max(job.bottom, yInLabel + height);
}

std::int64_t LabelsOfPaper(std::int64_t paperLength, std::int64_t pitch) {
  const std::int64_t length = std::max<std::int64_t>(paperLength, 1);
  return (length + pitch - 1) / pitch;
}

// The bytes a source gives, counted.
class CountingSource final : public ByteSource {
 public:
  explicit CountingSource(ByteSource& in) : in_(in) {}
  std::size_t Read(std::uint8_t* into, std::size_t size) override {
    const std::size_t n = in_.Read(into, size);
    bytes += n;
    return n;
  }
  bool Failed() const override { return in_.Failed(); }
  std::uint64_t bytes = 0;

 private:
  ByteSource& in_;
};

}  // namespace

// Marks arrive in stream order, which is label after label except where
// the paper is fed back: the label being filled is open, the others are
// kept once each; a mark for a kept label opens it again. Cut whole, every
// label is kept; cut in pages, those of the page being filled.
struct CutterState {
  CutJob job;
  std::int64_t maxLabels = 0;
  OpenLabel open;
  std::int64_t openIndex = -1;
  // Labels that marks left for another, each as it was, taken up again when
  // a mark comes back to it: marks that go back and forth (a band across
  // two labels, a paper fed back) cost what marks in one label cost, not a
  // copy of the label at every turn. They are kept in the stores, in the
  // order they were left, when the page is handed on; cut whole, the oldest
  // once more than a few wait.
  struct Waiting {
    std::int64_t index;
    OpenLabel label;
  };
  std::vector<Waiting> waiting;
  std::vector<OpenLabel> spare;  // cleared, their rows ready for another label
  static constexpr std::size_t WholeWaiting = 8, Spares = 2;
  // Waiting labels that keep their rows: the last ones left, which marks
  // going back and forth between two labels find again at once.
  static constexpr std::size_t HotWaiting = 2;
  Store<LabelDots> dotStore;
  Store<std::vector<LabelGlyph>> textStore;
  Store<LabelParts> labelStore;

  bool paged = false;
  PageCells cells;
  PageCutter::PageDone done;
  std::size_t offset = 0;  // of the command making the marks
  std::int64_t page = 0;
  std::vector<int> pageLabels;  // of `page`, from its first label
  bool stopped = false;
  StreamSummary own;  // the cutter's own warnings
  FreedParts freed;

  // Sets kept from the pages before the one being filled, at most: beyond
  // it, those the last page did not use are let go.
  static constexpr std::size_t KeptBudget = 4u << 20;

  int& Slot(std::int64_t index) {
    if (paged) return pageLabels[static_cast<std::size_t>(index - cells.First(page))];
    const auto i = static_cast<std::size_t>(index);
    if (job.labels.size() <= i) job.labels.resize(i + 1, BlankLabel);
    return job.labels[i];
  }

  // Whether a mark in label `index` is taken: within the job, and not on a
  // page already handed on (the pages before are handed on first).
  bool Take(std::int64_t index) {
    if (stopped) return false;
    if (index >= maxLabels) {
      job.tooLong = true;
      return false;
    }
    if (!paged) return true;
    const std::int64_t p = cells.PageOf(std::min(index, cells.labels - 1));
    if (index >= cells.labels || p < page) {
      if (CountWarning(own, WarningKind::FedBack, offset)) {
        own.warnings.back().text = "label " + std::to_string(index + 1) +
                                   " is printed on after its page was drawn; that is left out";
      }
      return false;
    }
    while (p > page && !stopped) HandOn();
    return !stopped;
  }

  std::int64_t Open(std::int64_t index) {
    if (index != openIndex) {
      Leave();
      openIndex = index;
      const auto at = std::find_if(waiting.begin(), waiting.end(),
                                   [&](const Waiting& w) { return w.index == index; });
      if (at != waiting.end()) {
        std::swap(open, at->label);
        if (spare.size() < Spares) spare.push_back(std::move(at->label));
        waiting.erase(at);
      } else if (const int id = Slot(index); id != BlankLabel) {
        open.Reopen(MarksOf(job, id));
      }
    }
    return index * job.pitch;
  }

  // The open label waits, and none is open.
  void Leave() {
    if (openIndex < 0) return;
    waiting.push_back({openIndex, std::move(open)});
    open = TakeSpare();
    openIndex = -1;
    if (waiting.size() > HotWaiting) waiting[waiting.size() - 1 - HotWaiting].label.LetGoRows();
    if (!paged && waiting.size() > WholeWaiting) {
      KeepWaiting(waiting.front());
      waiting.erase(waiting.begin());
    }
  }

  // Every label of the page kept: those waiting, then the open one.
  void Close() {
    Leave();
    for (Waiting& w : waiting) KeepWaiting(w);
    waiting.clear();
  }

  void KeepWaiting(Waiting& w) {
    Slot(w.index) = Keep(w.label);
    if (spare.size() < Spares) {
      w.label.Clear();
      spare.push_back(std::move(w.label));
    } else {
      // Let go now, not with the rest of the page: the page's dots would
      // be held twice, kept and waiting.
      w.label = OpenLabel{};
    }
  }

  OpenLabel TakeSpare() {
    if (spare.empty()) return OpenLabel{};
    OpenLabel label = std::move(spare.back());
    spare.pop_back();
    return label;
  }

  int Keep(OpenLabel& label) {
    if (label.Empty()) return BlankLabel;
    label.Compact();
    label.Settle();
    LabelParts parts;
    if (!label.marks.dots.empty()) parts.dots = dotStore.Keep(label.marks.dots, job.dotSets, page);
    if (!label.marks.glyphs.empty())
      parts.text = textStore.Keep(label.marks.glyphs, job.texts, page);
    return labelStore.Keep(parts, job.distinct, page);
  }

  void StartPage() {
    pageLabels.assign(static_cast<std::size_t>(cells.End(page) - cells.First(page)), BlankLabel);
  }

  // The page being filled is done: handed on, and the next one started.
  void HandOn() {
    Close();
    if (!done(page, pageLabels, freed)) stopped = true;
    freed = {};
    if (dotStore.bytes() + textStore.bytes() + labelStore.bytes() > KeptBudget) {
      labelStore.Trim(job.distinct, page, freed.distinct);
      dotStore.Trim(job.dotSets, page, freed.dotSets);
      textStore.Trim(job.texts, page, freed.texts);
    }
    ++page;
    StartPage();
  }

  void Dot(Position at) {
    const std::int64_t index = at.y / job.pitch;
    // The open label is taken: most marks fall in it.
    if (index != openIndex && !Take(index)) return;
    const std::int64_t top = Open(index);
    if (!paged) Reach(job, at.x + UnitsPerInchX / 72, at.y - top, NeedlePitchY);
    open.AddDot({static_cast<std::int32_t>(at.x), static_cast<std::int32_t>(at.y - top)});
  }

  void Character(const Glyph& g) {
    const std::int64_t index = g.at.y / job.pitch;
    if (index != openIndex && !Take(index)) return;
    const std::int64_t top = Open(index);
    if (!paged) Reach(job, g.at.x + g.width, g.at.y - top, GlyphRowCount * NeedlePitchY);
    open.AddGlyph({static_cast<std::int32_t>(g.at.x), static_cast<std::int32_t>(g.at.y - top),
                   static_cast<std::int32_t>(g.width), g.code});
  }
};

namespace {

// Cuts a whole job in memory.
class WholeCutter final : public MarkSink {
 public:
  WholeCutter(std::int64_t pitch, std::uint64_t bytes) {
    s_.job.pitch = pitch;
    s_.job.bytes = bytes;
    s_.maxLabels = MaxJobLabels(bytes);
  }
  void Dot(Position at) override {
    ++s_.job.inked;
    s_.Dot(at);
  }
  void Character(const Glyph& g) override {
    if (g.code != ' ') ++s_.job.inked;
    s_.Character(g);
  }
  CutJob Finish(StreamSummary summary) {
    s_.Close();
    std::int64_t labels = LabelsOfPaper(summary.paperLength, s_.job.pitch);
    if (labels > s_.maxLabels) {
      s_.job.tooLong = true;
      labels = s_.maxLabels;
    }
    if (static_cast<std::int64_t>(s_.job.labels.size()) < labels)
      s_.job.labels.resize(static_cast<std::size_t>(labels), BlankLabel);
    s_.job.labelCount = labels;
    s_.job.stream = std::move(summary);
    return std::move(s_.job);
  }

 private:
  CutterState s_;
};

// What a plan needs of the marks: how far they reach, and whether any inks.
class Measure final : public MarkSink {
 public:
  explicit Measure(CutJob& job) : job_(job) {}
  void Dot(Position at) override {
    ++job_.inked;
    Reach(job_, at.x + UnitsPerInchX / 72, at.y % job_.pitch, NeedlePitchY);
    job_.ink.Add(at.x, at.y % job_.pitch);
  }
  void Character(const Glyph& g) override {
    if (g.code != ' ') ++job_.inked;
    Reach(job_, g.at.x + g.width, g.at.y % job_.pitch, GlyphRowCount * NeedlePitchY);
    // A character's ink, from one drawing of it at the corner: blanks have none.
    const std::int64_t key = (std::int64_t{g.width} << 8) | g.code;
    auto [at, added] = glyphInk_.try_emplace(key);
    if (added)
      for (const Position& p : GlyphDots({{0, 0}, g.width, g.code})) at->second.Add(p.x, p.y);
    if (at->second.empty) return;
    const std::int64_t y = g.at.y % job_.pitch;
    job_.ink.Add(g.at.x + at->second.left, y + at->second.top);
    job_.ink.Add(g.at.x + at->second.right, y + at->second.bottom);
  }

 private:
  CutJob& job_;
  std::unordered_map<std::int64_t, InkUnits> glyphInk_;
};

}  // namespace

LabelMarks MarksOf(const CutJob& job, int id) {
  LabelMarks marks;
  const LabelParts parts = job.distinct[static_cast<std::size_t>(id)];
  if (parts.dots != NoPart) marks.dots = job.dotSets[static_cast<std::size_t>(parts.dots)];
  if (parts.text != NoPart) marks.glyphs = job.texts[static_cast<std::size_t>(parts.text)];
  return marks;
}

std::int64_t PitchUnits(double pitchInches) {
  return std::max<std::int64_t>(1, std::llround(pitchInches * static_cast<double>(UnitsPerInchY)));
}

CutJob CutLabels(std::span<const std::uint8_t> stream, double pitchInches) {
  WholeCutter cutter(PitchUnits(pitchInches), stream.size());
  StreamSummary summary = InterpretStream(stream, cutter);
  return cutter.Finish(std::move(summary));
}

CutJob MeasureLabels(ByteSource& stream, double pitchInches) {
  CutJob job;
  job.pitch = PitchUnits(pitchInches);
  Measure measure(job);
  CountingSource counted(stream);
  job.stream = InterpretStream(counted, measure);
  job.bytes = counted.bytes;
  job.labelCount = LabelsOfPaper(job.stream.paperLength, job.pitch);
  if (job.labelCount > MaxJobLabels(job.bytes)) job.tooLong = true;
  return job;
}

PageCutter::PageCutter(const CutJob& measured, PageCells cells, PageDone done)
    : state_(std::make_unique<CutterState>()) {
  CutterState& s = *state_;
  s.job.pitch = measured.pitch;
  s.job.bytes = measured.bytes;
  s.job.inked = measured.inked;
  s.job.labelCount = measured.labelCount;
  s.job.right = measured.right;
  s.job.bottom = measured.bottom;
  s.maxLabels = measured.labelCount;
  s.paged = true;
  s.cells = cells;
  s.done = std::move(done);
  s.StartPage();
}

PageCutter::~PageCutter() = default;

void PageCutter::Dot(Position at) {
  state_->offset = commandOffset;
  state_->Dot(at);
}
void PageCutter::Character(const Glyph& glyph) {
  state_->offset = commandOffset;
  state_->Character(glyph);
}
const CutJob& PageCutter::job() const { return state_->job; }

bool PageCutter::Finish(StreamSummary& summary) {
  CutterState& s = *state_;
  while (s.page < s.cells.Pages() && !s.stopped) s.HandOn();
  for (const Warning& w : s.own.warnings) {
    if (CountWarning(summary, w.kind, w.offset)) {
      summary.warnings.back().text = w.text;
      summary.warnings.back().count = w.count;
    } else {
      for (Warning& mine : summary.warnings) {
        if (mine.kind == w.kind) mine.count += w.count - 1;
      }
    }
  }
  s.job.stream = summary;
  return !s.stopped;
}

}  // namespace printing
