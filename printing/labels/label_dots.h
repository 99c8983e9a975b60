// The dots of one label, in the order they were first struck, packed: a
// label program's picture is a few thousand dots, but any print client can
// strike every row of the paper, and a page of such labels kept at eight
// bytes a dot would hold a hundred megabytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace printing {

// A mark of a label, in printer units (see printer_stream.h) from its top
// left corner. 32 bits: a label is a few inches of paper at most.
struct LabelDot {
  std::int32_t x = 0, y = 0;
  friend bool operator==(const LabelDot&, const LabelDot&) = default;
};

// The box the dots lie in, their edges included.
struct DotBounds {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Each dot is kept as the step from the one before: a byte for a step of
// less than 8 units each way (a column of needles, the next column),
// more for a longer one. Every 8 KB of steps is deflated as one block:
// the steps of a dense band repeat, and a page of labels struck in every
// row keeps a few kilobytes a label. The same dots in the same order are
// always kept in the same bytes, so sets compare and hash by their bytes.
class LabelDots {
 public:
  class Cursor;

  LabelDots() = default;
  LabelDots(std::initializer_list<LabelDot> dots);

  // `d` becomes the last dot. The set does not look for repeats: its
  // maker keeps each dot once.
  void Add(LabelDot d) {
    const std::int64_t dx = std::int64_t{d.x} - last_.x, dy = std::int64_t{d.y} - last_.y;
    if (dx >= -8 && dx < 8 && dy >= -8 && dy < 8 && (dx != -8 || dy != -8)) {
      steps_.push_back(static_cast<std::uint8_t>((dx + 8) << 4 | (dy + 8)));
    } else {
      AddLong(dx, dy);
    }
    last_ = d;
    if (size_ == 0) {
      bounds_ = {d.x, d.y, d.x, d.y};
    } else {
      bounds_.left = std::min(bounds_.left, d.x), bounds_.right = std::max(bounds_.right, d.x);
      bounds_.top = std::min(bounds_.top, d.y), bounds_.bottom = std::max(bounds_.bottom, d.y);
    }
    ++size_;
    if (steps_.size() >= BlockBytes) Pack();
  }

  std::size_t size() const { return size_; }
  // Of a set that is not empty: kept as the dots are added, so that where
  // a set lies is known without reading it.
  DotBounds Bounds() const { return bounds_; }
  bool empty() const { return size_ == 0; }
  void clear();
  // The memory the dots are kept in (without what a vector keeps spare).
  std::size_t Bytes() const { return blocks_.size() + steps_.size(); }
  // Lets go of the spare room kept for more dots.
  void Shrink();
  std::uint64_t Hash() const;

  // In the order the dots were added. The set must not change while a
  // cursor reads it.
  Cursor begin() const;
  Cursor end() const;

  // The same dots in the same order.
  friend bool operator==(const LabelDots& a, const LabelDots& b) {
    return a.size_ == b.size_ && a.steps_ == b.steps_ && a.blocks_ == b.blocks_;
  }

 private:
  // The steps of a block, at least: a block ends after the step that
  // reaches it, so no step is cut in two.
  static constexpr std::size_t BlockBytes = 8 * 1024;
  // The byte of a step of -8 across and -8 down starts a long step: the
  // two steps as zigzag varints, at most 5 bytes each.
  static constexpr std::uint8_t LongStep = 0;
  static constexpr std::size_t LongestStep = 1 + 2 * 5;

  void AddLong(std::int64_t dx, std::int64_t dy);
  void Pack();

  std::size_t size_ = 0;
  LabelDot last_;
  DotBounds bounds_;
  // Deflated blocks, each its length as a varint and its bytes.
  std::vector<std::uint8_t> blocks_;
  std::vector<std::uint8_t> steps_;  // after the last block, not yet deflated
};

// Reads a set's dots one at a time, a block inflated at a time.
class LabelDots::Cursor {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = LabelDot;
  using difference_type = std::ptrdiff_t;
  using pointer = const LabelDot*;
  using reference = const LabelDot&;

  Cursor() = default;
  const LabelDot& operator*() const { return dot_; }
  const LabelDot* operator->() const { return &dot_; }
  Cursor& operator++() {
    if (--left_ > 0) Step();
    return *this;
  }
  Cursor operator++(int) {
    Cursor was = *this;
    ++*this;
    return was;
  }
  // Cursors of one set are equal when as many dots are left to read.
  friend bool operator==(const Cursor& a, const Cursor& b) { return a.left_ == b.left_; }

 private:
  friend class LabelDots;
  explicit Cursor(const LabelDots& set);
  // The next step, read into dot_; most are a byte.
  void Step() {
    if (at_ == stop_) NextSource();
    const std::uint8_t* steps = inBlock_ ? block_.data() : set_->steps_.data();
    const std::uint8_t b = steps[at_++];
    if (b == LongStep) {
      ReadLong(steps);
      return;
    }
    dot_.x += (b >> 4) - 8;
    dot_.y += (b & 15) - 8;
  }
  void ReadLong(const std::uint8_t* steps);
  void NextSource();

  const LabelDots* set_ = nullptr;
  std::size_t left_ = 0;  // dots, this one included
  LabelDot dot_;
  // The steps being read: of the inflated block, or the set's own last ones.
  bool inBlock_ = false;
  std::size_t at_ = 0, stop_ = 0;
  std::size_t nextBlock_ = 0;  // offset in set_->blocks_
  std::vector<std::uint8_t> block_;
};

inline LabelDots::Cursor LabelDots::begin() const { return Cursor(*this); }
inline LabelDots::Cursor LabelDots::end() const { return Cursor(); }

}  // namespace printing
