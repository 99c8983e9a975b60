/*
 * Hands out blocks of one arena in whole 8-byte granules, from holes left by freed blocks if one
 * fits and otherwise by raising the top. The free list holds the holes below the top, sorted by
 * offset, with touching ones merged; a hole that reaches the top is given back to it. Sizes are
 * not stored with the blocks, so FreeBlock relies on the caller's size. InitHeap has to run before
 * the first allocation.
 */
#include "platform/heap.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/state.h"

namespace platform {

namespace {

constexpr std::size_t Granule = 8;

std::size_t Granules(std::size_t bytes) { return HeapBlockSize(bytes); }

// Only whole granules can be handed out, so a ragged end of the arena is unused.
std::size_t Usable(const HeapState& h) { return h.size / Granule * Granule; }

// A block freed just below the top lowers the top instead of joining the list.
void LowerTop(HeapState& h) {
  while (!h.freeList.empty() && h.freeList.back().first + h.freeList.back().second == h.top) {
    h.top = h.freeList.back().first;
    h.freeList.pop_back();
  }
}

// Not null and outside the arena; FreeBlock returns on size 0 before it looks at the address.
std::byte zeroSized;  // the address of every 0-byte block

}  // namespace

namespace heap_detail {
std::byte* arenaBase = nullptr;
}

void InitHeap(HeapState& h, std::size_t bytes) {
  h = HeapState{};
  if (bytes > 0) {
    h.arena.reset(static_cast<std::byte*>(std::calloc(bytes, 1)));
    if (!h.arena) throw std::bad_alloc();
    h.size = bytes;
  }
  heap_detail::arenaBase = h.arena.get();
}

void* AllocBlock(std::size_t bytes) {
  HeapState& h = State().heap;
  if (bytes == 0) return &zeroSized;
  // Free runs are whole granules, so a request that passes here still fits once rounded up, and if
  // no hole is big enough, the space above the top is.
  if (bytes > LargestFree())
    throw std::logic_error("AllocBlock: " + std::to_string(bytes) + " bytes asked, " +
                           std::to_string(LargestFree()) + " free in one block");
  const std::size_t size = Granules(bytes);
  // Best fit from the free list keeps large holes for large requests.
  auto best = h.freeList.end();
  for (auto it = h.freeList.begin(); it != h.freeList.end(); ++it)
    if (it->second >= size && (best == h.freeList.end() || it->second < best->second)) best = it;
  std::size_t offset;
  if (best != h.freeList.end()) {
    offset = best->first;
    if (best->second == size) {
      h.freeList.erase(best);
    } else {
      // Taking the front of the hole leaves its remainder in the same place in the offset order.
      best->first += size;
      best->second -= size;
    }
  } else {
    offset = h.top;
    h.top += size;
  }
  return h.arena.get() + offset;
}

void FreeBlock(void* block, std::size_t bytes) {
  HeapState& h = State().heap;
  if (bytes == 0) return;
  const auto* p = static_cast<const std::byte*>(block);
  const std::size_t size = Granules(bytes);
  if (!h.arena || p < h.arena.get() || p >= h.arena.get() + h.size)
    throw std::logic_error("FreeBlock: the block is not in the heap");
  const auto offset = static_cast<std::size_t>(p - h.arena.get());
  if (offset % Granule != 0 || offset + size > h.top)
    throw std::logic_error("FreeBlock: the block was never allocated");
  // The list is sorted by offset and holds no neighbours that touch.
  auto next =
      std::lower_bound(h.freeList.begin(), h.freeList.end(), std::pair{offset, std::size_t{0}});
  // Checking the two neighbours is enough, because the list is sorted and its holes do not
  // overlap.
  if ((next != h.freeList.end() && next->first < offset + size) ||
      (next != h.freeList.begin() && std::prev(next)->first + std::prev(next)->second > offset))
    throw std::logic_error("FreeBlock: the block is already free");
  std::size_t start = offset, length = size;
  // With holes {0, 8} and {24, 8}, freeing 16 bytes at 8 first absorbs the right one, giving
  // length 24, then extends the left one to {0, 32}.
  if (next != h.freeList.end() && next->first == offset + size) {
    length += next->second;
    next = h.freeList.erase(next);
  }
  if (next != h.freeList.begin() && std::prev(next)->first + std::prev(next)->second == offset) {
    auto prev = std::prev(next);
    prev->second += length;
  } else {
    h.freeList.insert(next, {start, length});
  }
  LowerTop(h);
}

HeapMark MarkHeap() { return HeapMark{State().heap.top}; }

void ReleaseHeap(HeapMark mark) {
  HeapState& h = State().heap;
  if (mark.top >= h.top) return;  // everything above the mark is free already
  h.top = mark.top;
  while (!h.freeList.empty() && h.freeList.back().first >= h.top) h.freeList.pop_back();
  // A hole can straddle the mark when a block below it was freed next to a free one above. With
  // the mark at 32, {24, 24} is cut to {24, 8}, and LowerTop then moves the top to 24.
  if (!h.freeList.empty()) {
    auto& last = h.freeList.back();
    last.second = std::min(last.second, h.top - last.first);
  }
  LowerTop(h);
}

std::size_t LargestFree() {
  const HeapState& h = State().heap;
  // The min keeps the unsigned subtraction from wrapping.
  std::size_t largest = Usable(h) - std::min(h.top, Usable(h));
  for (const auto& entry : h.freeList) largest = std::max(largest, entry.second);
  return largest;
}

std::size_t HeapSize() { return State().heap.size; }

}  // namespace platform
