// The heap: one arena of Settings::heapBytes, with marks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace platform {

struct HeapState {
  struct FreeArena {
    void operator()(std::byte* p) const { std::free(p); }
  };
  // From calloc: the pages stay untouched, and so cost no memory, until a
  // block in them is used.
  std::unique_ptr<std::byte[], FreeArena> arena;
  std::size_t size = 0;
  std::size_t top = 0;                                        // bump pointer
  std::vector<std::pair<std::size_t, std::size_t>> freeList;  // offset, size below top
};

// What a block of `bytes` takes of the heap: whole 8-byte granules.
constexpr std::size_t HeapBlockSize(std::size_t bytes) { return (bytes + 7) / 8 * 8; }

// A fresh arena of `bytes` (0: none); the one it replaces is freed.
void InitHeap(HeapState& heap, std::size_t bytes);

struct HeapMark {
  std::size_t top = 0;
};

// Callers test LargestFree() first; asking for more is a programming error
// (std::logic_error).
void* AllocBlock(std::size_t bytes);
void FreeBlock(void* block, std::size_t bytes);
HeapMark MarkHeap();
void ReleaseHeap(HeapMark mark);  // frees everything allocated since the mark
std::size_t LargestFree();
std::size_t HeapSize();

// Places a plain-data record in a fresh block.
template <class T>
T* AllocRecord() {
  return new (AllocBlock(sizeof(T))) T{};
}

// A block named by its 32-bit offset in the arena, as records that link to
// each other keep it (the arena is at most 1 GiB).
inline constexpr std::uint32_t NoBlock = 0xFFFFFFFFu;

namespace heap_detail {
extern std::byte* arenaBase;  // of the running session's arena
}

// Precondition: block is nullptr or lies in the arena.
inline std::uint32_t BlockOffset(const void* block) {
  if (block == nullptr) return NoBlock;
  return static_cast<std::uint32_t>(static_cast<const std::byte*>(block) - heap_detail::arenaBase);
}
inline void* BlockAt(std::uint32_t offset) {
  return offset == NoBlock ? nullptr : heap_detail::arenaBase + offset;
}

}  // namespace platform
