// The five orders of a listing and the sort that puts the chain in one.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "picker/picker_state.h"
#include "platform/screen/screen.h"

namespace picker {

namespace {

// By character code; a text that begins another is the smaller.
template <std::size_t N>
int Compare(const platform::CountedString<N>& a, const platform::CountedString<N>& b) {
  const std::size_t n = std::min(a.Size(), b.Size());
  for (std::size_t k = 0; k < n; ++k) {
    const auto ca = static_cast<unsigned char>(a.Chars[k]);
    const auto cb = static_cast<unsigned char>(b.Chars[k]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.Size() == b.Size()) return 0;
  return a.Size() < b.Size() ? -1 : 1;
}

void SwapPayload(FileEntry& a, FileEntry& b) {
  std::swap(a.Name, b.Name);
  std::swap(a.Ext, b.Ext);
  std::swap(a.Size, b.Size);
  std::swap(a.DateTime, b.DateTime);
  std::swap(a.Attr, b.Attr);
  std::swap(a.DosIndex, b.DosIndex);
}

}  // namespace

bool OutOfOrder(const PickerState& s, const FileEntry& a, const FileEntry& b) {
  switch (s.SortOrder) {
    case 1:
      return a.DosIndex > b.DosIndex;
    case 2: {
      const int byName = Compare(a.Name, b.Name);
      return byName > 0 || (byName == 0 && Compare(a.Ext, b.Ext) > 0);
    }
    case 3: {
      const int byExt = Compare(a.Ext, b.Ext);
      return byExt > 0 || (byExt == 0 && Compare(a.Name, b.Name) > 0);
    }
    case 4:
      return a.Size > b.Size;
    case 5:
      // Date in the high half: the packed value is chronological.
      return a.DateTime > b.DateTime;
    default:
      return false;
  }
}

namespace {

struct Payload {
  platform::CountedString<8> Name;
  platform::CountedString<3> Ext;
  std::uint8_t Attr;
  std::uint16_t DosIndex;
  std::int32_t Size;
  std::uint32_t DateTime;
};

Payload Take(const FileEntry& e) { return {e.Name, e.Ext, e.Attr, e.DosIndex, e.Size, e.DateTime}; }

void Put(FileEntry& e, const Payload& p) {
  e.Name = p.Name;
  e.Ext = p.Ext;
  e.Attr = p.Attr;
  e.DosIndex = p.DosIndex;
  e.Size = p.Size;
  e.DateTime = p.DateTime;
}

// The characters of a text, first one highest, padded with zero bytes:
// its Chars array read as one big-endian number, cut to its length.
template <std::size_t N>
std::uint64_t Packed(const platform::CountedString<N>& t) {
  static_assert(N <= 8);
  unsigned char bytes[8] = {};
  std::memcpy(bytes, t.Chars, N);
  std::uint64_t v = 0;
  std::memcpy(&v, bytes, 8);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  const std::size_t n = t.Size();
  const std::uint64_t kept = n == 0 ? 0 : ~std::uint64_t{0} << (64 - 8 * n);
  return (v & kept) >> (64 - 8 * N);
}

// Name and extension as one number pair ordered exactly as OutOfOrder
// orders them: padded characters first, then the length, which decides only
// between texts that differ in trailing zero bytes (the shorter begins the
// other).
struct TextKey {
  std::uint64_t high;
  std::uint32_t low;
  bool operator<(const TextKey& o) const { return high != o.high ? high < o.high : low < o.low; }
};

TextKey KeyOf(std::uint8_t order, const FileEntry& e) {
  const std::uint64_t name = Packed(e.Name);                           // 64 bits
  const std::uint64_t ext = Packed(e.Ext);                             // 24 bits
  const std::uint64_t nameLen = e.Name.Size(), extLen = e.Ext.Size();  // 4 and 2 bits
  if (order == 2) {
    return {name, static_cast<std::uint32_t>(nameLen << 28 | ext << 4 | extLen)};
  }
  return {ext << 40 | extLen << 36 | name >> 28,
          static_cast<std::uint32_t>((name & 0xFFFFFFF) << 4 | nameLen)};
}

// The entries in list order by position. A listing leaves its chain in one
// run of the heap, or in a few where freed blocks below the top took some
// entries; each run is kept by the position of its first entry, in a table
// of fixed size. A chain in more pieces is left to the exchange passes,
// which need no table at all.
class Positions {
 public:
  explicit Positions(const PickerState& s) {
    const FileEntry* expected = nullptr;
    std::size_t k = 0;
    for (FileEntry* e = s.Head; e != nullptr && k < s.EntryCount; e = e->Next, ++k) {
      if (e != expected) {
        if (runs_ == MaxRuns) {
          runs_ = 0;
          return;
        }
        run_[runs_++] = {k, e};
      }
      expected = e + 1;
    }
    count_ = k;
  }
  bool ok() const { return runs_ > 0; }
  std::size_t size() const { return count_; }
  FileEntry& operator[](std::size_t i) const {
    if (runs_ == 1) return run_[0].base[i];
    std::size_t r = 0;  // the last run that starts at or before i
    for (std::size_t step = MaxRuns / 2; step > 0; step /= 2) {
      if (r + step < runs_ && run_[r + step].first <= i) r += step;
    }
    return run_[r].base[i - run_[r].first];
  }

 private:
  static constexpr std::size_t MaxRuns = 16;
  struct Run {
    std::size_t first;
    FileEntry* base;
  };
  Run run_[MaxRuns] = {};
  std::size_t runs_ = 0;
  std::size_t count_ = 0;
};

// Native order: every payload goes straight to the place its DosIndex
// names. False when the indexes are not 1 to n once each.
bool PutBackInDosOrder(const Positions& at) {
  const std::size_t n = at.size();
  for (std::size_t i = 0; i < n; ++i) {
    for (;;) {
      const std::size_t want = at[i].DosIndex;
      if (want == i + 1) break;
      if (want < 1 || want > n || at[want - 1].DosIndex == want) return false;
      const Payload p = Take(at[i]);
      Put(at[i], Take(at[want - 1]));
      Put(at[want - 1], p);
    }
  }
  return true;
}

// An in-place heap sort, the payload in the hole as the one temporary.
template <typename Less>
void HeapSort(const Positions& at, Less less) {
  const std::size_t n = at.size();
  auto siftDown = [&](std::size_t hole, std::size_t end) {
    FileEntry probe;  // the one payload out of the list
    Put(probe, Take(at[hole]));
    for (;;) {
      std::size_t child = 2 * hole + 1;
      if (child >= end) break;
      if (child + 1 < end && less(at[child], at[child + 1])) ++child;
      if (!less(probe, at[child])) break;
      Put(at[hole], Take(at[child]));
      hole = child;
    }
    Put(at[hole], Take(probe));
  };
  for (std::size_t i = n / 2; i-- > 0;) siftDown(i, n);
  for (std::size_t end = n; end-- > 1;) {
    const Payload top = Take(at[0]);
    Put(at[0], Take(at[end]));
    Put(at[end], top);
    siftDown(0, end);
  }
}

// Unique keys sorted as a table of key and position, outside the list (16
// bytes an entry), each payload then moved once, cycle by cycle, with one
// payload out; each key is packed once rather than at every comparison.
// False when the table cannot be had: the caller heap sorts in place.
template <typename KeyOf>
bool SortByKeyTable(const Positions& at, KeyOf key) {
  using Key = decltype(key(at[0]));
  struct Keyed {
    Key key;
    std::uint32_t from;
  };
  const std::size_t n = at.size();
  const std::unique_ptr<Keyed[]> table(new (std::nothrow) Keyed[n]);
  if (!table) return false;
  for (std::size_t i = 0; i < n; ++i) table[i] = {key(at[i]), static_cast<std::uint32_t>(i)};
  std::sort(table.get(), table.get() + n,
            [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
  // Place k takes the payload from table[k].from; a place filled is marked
  // by pointing at itself.
  for (std::size_t k = 0; k < n; ++k) {
    if (table[k].from == k) continue;
    const Payload out = Take(at[k]);
    std::size_t j = k;
    for (;;) {
      const std::size_t from = table[j].from;
      table[j].from = static_cast<std::uint32_t>(j);
      if (from == k) {
        Put(at[j], out);
        break;
      }
      Put(at[j], Take(at[from]));
      j = from;
    }
  }
  return true;
}

// The diminishing-gap exchange passes, which decide where equal keys end
// up. Each repeated pass stops before the last place the pass before it
// exchanged: every run p, p + gap, p + 2 gap, ... is a bubble pass, which
// leaves everything from its last exchange on in its final place, so the
// shorter pass makes exactly the exchanges of the full one.
template <typename Greater>
void ExchangePasses(PickerState& s, Greater greater) {
  const int n = s.EntryCount;
  for (int gap = n / 2; gap > 0; gap /= 2) {
    int limit = n - gap;
    while (limit > 0) {
      int lastExchange = 0;
      FileEntry* p = s.Head;
      FileEntry* q = s.Head;
      for (int k = 0; k < gap && q != nullptr; ++k) q = q->Next;
      for (int k = 1; k <= limit && q != nullptr; ++k) {
        if (k > 1) {
          p = p->Next;
          q = q->Next;
        }
        if (greater(*p, *q)) {
          SwapPayload(*p, *q);
          lastExchange = k;
        }
      }
      limit = lastExchange - 1;
    }
  }
}

}  // namespace

// Orders 1 to 3 have unique keys within a listing (the DOS index; name and
// extension of distinct DOS names), so any correct sort leaves the order the
// exchange passes would; orders 4 and 5 keep the passes themselves.
void SortEntries(PickerState& s) {
  if (s.EntryCount < 2) return;
  const std::uint8_t order = s.SortOrder;
  switch (order) {
    case 1: {
      const Positions at(s);
      const auto byIndex = [](const FileEntry& a, const FileEntry& b) {
        return a.DosIndex < b.DosIndex;
      };
      if (!at.ok()) {
        ExchangePasses(s, [&](const FileEntry& a, const FileEntry& b) { return byIndex(b, a); });
      } else if (!PutBackInDosOrder(at)) {
        HeapSort(at, byIndex);
      }
      return;
    }
    case 2:
    case 3: {
      const Positions at(s);
      const auto byKey = [order](const FileEntry& a, const FileEntry& b) {
        return KeyOf(order, a) < KeyOf(order, b);
      };
      if (at.ok()) {
        if (!SortByKeyTable(at, [order](const FileEntry& e) { return KeyOf(order, e); }))
          HeapSort(at, byKey);
      } else {
        ExchangePasses(s, [&](const FileEntry& a, const FileEntry& b) { return byKey(b, a); });
      }
      return;
    }
    case 4:
      ExchangePasses(s, [](const FileEntry& a, const FileEntry& b) { return a.Size > b.Size; });
      return;
    case 5:
      // Date in the high half: the packed value is chronological.
      ExchangePasses(
          s, [](const FileEntry& a, const FileEntry& b) { return a.DateTime > b.DateTime; });
      return;
    default:
      return;  // nothing is out of order
  }
}

void ResortAndShow(PickerState& s) {
  const PickerSettings& set = Settings();
  platform::ClearArea(s.Left + 1, s.ListTop + 1, s.Right - 1, s.FrameBottom - 1, set.FileFg,
                      set.ListBg);
  platform::PutTextAttr(s.Left + 2, s.ListTop + 1,
                        platform::ColourAttr(set.FileFg + 128, set.ListBg), "Sorting files");
  platform::ShowScreenNow();
  SortEntries(s);
  s.TopIndex = 1;
  s.CurrentIndex = 1;
  SetBottom(s);
  RedrawList(s);
}

void ChangeOrder(PickerState& s, std::uint8_t order) {
  if (Settings().SortEnabled == 0 || s.SortOrder == order) return;
  s.SortOrder = order;
  ResortAndShow(s);
}

void ToggleDirection(PickerState& s) {
  if (Settings().SortEnabled == 0) return;
  s.Ascending = !s.Ascending;
  s.TopIndex = 1;
  s.CurrentIndex = 1;
  SetBottom(s);
  RedrawList(s);
}

}  // namespace picker
