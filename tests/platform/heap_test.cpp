/*
 * Checks the fixed-size heap that gives out blocks in granules of 8 bytes from a rising top and
 * reuses holes left by freed blocks. Each test opens a session with its own heap size, then
 * follows LargestFree, which covers both the holes and the space above the top. Callers pass the
 * size again when they free a block, and a mark lets them drop all later blocks at once.
 */
#include "platform/heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "platform/headless_backend.h"

namespace platform {
namespace {

Settings HeapOf(std::size_t bytes) {
  Settings s;
  s.heapBytes = bytes;
  return s;
}

TEST(HeapTest, MarkAndReleaseFreeEverythingSinceTheMark) {
  HeadlessSession session(HeapOf(1024));
  void* kept = AllocBlock(100);
  const std::size_t afterKept = LargestFree();
  const HeapMark mark = MarkHeap();
  void* a = AllocBlock(200);
  AllocBlock(300);
  FreeBlock(a, 200);  // a hole above the mark
  AllocBlock(8);      // fills part of that hole
  // Holes above the mark must vanish along with the blocks; a stale one would later give out space
  // that also lies above the top.
  ReleaseHeap(mark);
  EXPECT_EQ(LargestFree(), afterKept);
  // The space is whole again: one block of all of it can be had.
  void* big = AllocBlock(afterKept);
  std::memset(big, 0xAB, afterKept);
  EXPECT_EQ(LargestFree(), 0u);
  std::memset(kept, 0x11, 100);
}

TEST(HeapTest, FreedNeighboursJoinAndTheTopComesDown) {
  // Five blocks of 104 bytes, of which four are taken, so 104 remain above the top.
  HeadlessSession session(HeapOf(520));
  void* a = AllocBlock(100);  // 104 with its granules
  void* b = AllocBlock(100);
  void* c = AllocBlock(100);
  void* d = AllocBlock(100);
  EXPECT_EQ(LargestFree(), 104u);
  FreeBlock(b, 100);
  FreeBlock(a, 100);  // joins the hole after it
  EXPECT_EQ(LargestFree(), 208u);
  FreeBlock(c, 100);  // joins the hole before it
  EXPECT_EQ(LargestFree(), 312u);
  void* inHole = AllocBlock(312);
  EXPECT_EQ(inHole, a) << "the joined hole is used whole";
  FreeBlock(inHole, 312);
  FreeBlock(d, 100);  // the last block: the top comes down over everything
  EXPECT_EQ(LargestFree(), 520u);
}

TEST(HeapTest, FreeingAtTheTopLowersTheTop) {
  HeadlessSession session(HeapOf(256));
  AllocBlock(64);
  void* top = AllocBlock(64);
  FreeBlock(top, 64);
  EXPECT_EQ(LargestFree(), 192u);
  const HeapMark mark = MarkHeap();
  // The mark holds the top as a byte offset: one block of 64 is left.
  EXPECT_EQ(mark.top, 64u);
}

TEST(HeapTest, ReleaseKeepsFreeSpaceBelowTheMark) {
  HeadlessSession session(HeapOf(512));
  void* a = AllocBlock(64);
  AllocBlock(64);
  const HeapMark mark = MarkHeap();
  AllocBlock(64);
  FreeBlock(a, 64);
  ReleaseHeap(mark);
  // The top returns to 128, which leaves 384 above it; the hole of 64 below is smaller and does
  // not show here.
  EXPECT_EQ(LargestFree(), 512u - 128);
  EXPECT_EQ(AllocBlock(64), a) << "the hole below the mark is still free";
}

TEST(HeapTest, LargestFreeIsWhatCanReallyBeHad) {
  struct Case {
    std::size_t heap;
    std::size_t largest;
  };
  // A tail shorter than a granule is lost: 17 bytes give 16, and 7 give none.
  const Case cases[] = {{0, 0}, {7, 0}, {16, 16}, {17, 16}, {4u << 20, 4u << 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE("heap of " + std::to_string(c.heap));
    HeadlessSession session(HeapOf(c.heap));
    EXPECT_EQ(HeapSize(), c.heap);
    EXPECT_EQ(LargestFree(), c.largest);
    if (c.largest > 0) {
      void* all = AllocBlock(c.largest);
      std::memset(all, 0, c.largest);
    }
    EXPECT_THROW(AllocBlock(c.largest + 1), std::logic_error);
  }
}

TEST(HeapTest, ZeroBytesAlwaysWork) {
  HeadlessSession session(HeapOf(0));
  void* none = AllocBlock(0);
  EXPECT_NE(none, nullptr);
  FreeBlock(none, 0);
  EXPECT_EQ(LargestFree(), 0u);
}

TEST(HeapTest, AskingForTooMuchLeavesTheHeapAsItWas) {
  HeadlessSession session(HeapOf(64));
  AllocBlock(40);
  // 25 bytes need 32 with granules, but 64 - 40 leaves 24. The failed request must not move the
  // top.
  EXPECT_THROW(AllocBlock(25), std::logic_error);
  EXPECT_EQ(LargestFree(), 24u);
  EXPECT_NO_THROW(AllocBlock(24));
}

TEST(HeapTest, FreeingWhatWasNotAllocatedThrows) {
  HeadlessSession session(HeapOf(256));
  void* a = AllocBlock(32);
  AllocBlock(32);
  int outside = 0;
  EXPECT_THROW(FreeBlock(&outside, 4), std::logic_error);
  // The second block keeps the top at 64, so this leaves a hole, and the next call tries to free
  // space that is already free.
  FreeBlock(a, 32);
  EXPECT_THROW(FreeBlock(a, 32), std::logic_error) << "twice";
  // Offset 64 is the top itself, where no block starts.
  EXPECT_THROW(FreeBlock(static_cast<char*>(a) + 64, 32), std::logic_error) << "above the top";
}

TEST(HeapTest, RecordsAreZeroedPlainData) {
  HeadlessSession session(HeapOf(256));
  struct Entry {
    char name[13];
    long size;
  };
  Entry* e = AllocRecord<Entry>();
  EXPECT_EQ(e->size, 0);
  // A record holding a long needs an address that fits the long, whatever the length of the name
  // before it.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(e) % alignof(Entry), 0u);
}

}  // namespace
}  // namespace platform
