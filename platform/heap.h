// The heap: one arena of Settings::heapBytes, with marks.
#pragma once

#include <cstddef>
#include <new>

namespace platform {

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

}  // namespace platform
