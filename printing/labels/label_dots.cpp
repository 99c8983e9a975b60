/*
 * Turns a label's dots into packed bytes and back. Steps gather in steps_ until a block is full,
 * then Pack deflates them onto the end of blocks_ and empties steps_. A Cursor goes the other way:
 * it inflates the blocks in order and finishes on the steps not yet packed. Both directions must
 * agree on the window size, the varints and the zigzag form, so a change to one side needs the
 * same change to the other.
 */
#include "printing/labels/label_dots.h"

#include <zlib.h>

#include <cstring>
#include <new>
#include <stdexcept>

namespace printing {
namespace {

// Raw deflate (no header: the blocks are ours) with a 4 KB window: the
// steps of a band repeat every few bytes, and a small window and hash keep
// each block's packing to a few kilobytes of state.
constexpr int WindowBits = -12;
constexpr int HashLevel = 5;

// Seven bits a byte, lowest first, with the top bit set on each byte but the last: 300 goes out as
// AC 02.
void PutVarint(std::vector<std::uint8_t>& out, std::uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(v));
}

// A varint at `at` of `bytes`, which holds it whole (the set wrote it).
std::uint64_t GetVarint(const std::uint8_t* bytes, std::size_t& at) {
  std::uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    const std::uint8_t b = bytes[at++];
    v |= std::uint64_t{b & 0x7Fu} << shift;
    if ((b & 0x80) == 0) return v;
  }
}

// Folds the sign into the lowest bit, so that short steps either way stay short varints: 0, -1, 1,
// -2 become 0, 1, 2, 3, and -9 becomes 17, one byte.
std::uint64_t Zigzag(std::int64_t v) {
  return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
std::int64_t Unzigzag(std::uint64_t u) {
  return static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1);
}

// zlib fails only for want of memory on input it wrote itself.
void Check(int status) {
  if (status == Z_MEM_ERROR) throw std::bad_alloc();
  if (status != Z_OK && status != Z_STREAM_END) throw std::logic_error("a packed dot block");
}

}  // namespace

LabelDots::LabelDots(std::initializer_list<LabelDot> dots) {
  for (const LabelDot& d : dots) Add(d);
}

void LabelDots::AddLong(std::int64_t dx, std::int64_t dy) {
  steps_.push_back(LongStep);
  PutVarint(steps_, Zigzag(dx));
  PutVarint(steps_, Zigzag(dy));
}

void LabelDots::Pack() {
  z_stream z{};
  Check(deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, WindowBits, HashLevel, Z_DEFAULT_STRATEGY));
  // Room for the worst case, so that a single deflate call can finish the block.
  std::vector<std::uint8_t> packed(deflateBound(&z, static_cast<uLong>(steps_.size())));
  z.next_in = steps_.data();
  z.avail_in = static_cast<uInt>(steps_.size());
  z.next_out = packed.data();
  z.avail_out = static_cast<uInt>(packed.size());
  const int status = deflate(&z, Z_FINISH);
  const std::size_t length = z.total_out;
  deflateEnd(&z);
  // Checked only after deflateEnd, so that a throw does not leak zlib's state.
  Check(status);
  PutVarint(blocks_, length);
  blocks_.insert(blocks_.end(), packed.begin(),
                 packed.begin() + static_cast<std::ptrdiff_t>(length));
  steps_.clear();
}

void LabelDots::clear() {
  size_ = 0;
  // The next dot's step is counted from here, and a cursor also starts from 0, 0.
  last_ = {};
  bounds_ = {};
  blocks_.clear();
  steps_.clear();
}

void LabelDots::Shrink() {
  blocks_.shrink_to_fit();
  steps_.shrink_to_fit();
}

std::uint64_t LabelDots::Hash() const {
  std::uint64_t h = 14695981039346656037ull ^ size_;
  const auto mix = [&](const std::vector<std::uint8_t>& bytes) {
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + i, 8);
      h = (h ^ word) * 0x9E3779B97F4A7C15ull;
      h ^= h >> 29;
    }
    for (; i < bytes.size(); ++i) h = (h ^ bytes[i]) * 0x100000001B3ull;
    // The length closes each vector, so the same bytes split differently between blocks_ and
    // steps_ hash differently.
    h = (h ^ bytes.size()) * 0x9E3779B97F4A7C15ull;
  };
  mix(blocks_);
  mix(steps_);
  return h;
}

LabelDots::Cursor::Cursor(const LabelDots& set) : set_(&set), left_(set.size_) {
  if (left_ > 0) Step();
}

void LabelDots::Cursor::NextSource() {
  const std::vector<std::uint8_t>& blocks = set_->blocks_;
  // With no block left, the set's own steps_ are read in place.
  if (nextBlock_ == blocks.size()) {
    inBlock_ = false;
    at_ = 0;
    stop_ = set_->steps_.size();
    return;
  }
  const std::size_t length = GetVarint(blocks.data(), nextBlock_);
  // A block's last step may begin at byte 8191 and take 11 bytes, so this holds any block whole.
  block_.resize(BlockBytes + LongestStep);
  z_stream z{};
  Check(inflateInit2(&z, WindowBits));
  z.next_in = const_cast<std::uint8_t*>(blocks.data() + nextBlock_);
  z.avail_in = static_cast<uInt>(length);
  z.next_out = block_.data();
  z.avail_out = static_cast<uInt>(block_.size());
  const int status = inflate(&z, Z_FINISH);
  stop_ = z.total_out;
  inflateEnd(&z);
  Check(status);
  nextBlock_ += length;
  inBlock_ = true;
  at_ = 0;
}

void LabelDots::Cursor::ReadLong(const std::uint8_t* steps) {
  const std::int64_t dx = Unzigzag(GetVarint(steps, at_));
  const std::int64_t dy = Unzigzag(GetVarint(steps, at_));
  dot_.x = static_cast<std::int32_t>(dot_.x + dx);
  dot_.y = static_cast<std::int32_t>(dot_.y + dy);
}

}  // namespace printing
