// The five orders of a listing and the sort that puts the chain in one.
#include <algorithm>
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

// Where keys are equal the order shown is whatever these exact passes
// leave, so the steps are kept as they are: gap halving, each gap repeated
// until a pass exchanges nothing.
void SortEntries(PickerState& s) {
  int gap = s.EntryCount / 2;
  for (;;) {
    bool swapped = false;
    FileEntry* p = s.Head;
    FileEntry* q = s.Head;
    for (int k = 0; k < gap && q != nullptr; ++k) q = q->Next;
    for (int k = 1; k <= s.EntryCount - gap && q != nullptr; ++k) {
      if (k > 1) {
        p = p->Next;
        q = q->Next;
      }
      if (OutOfOrder(s, *p, *q)) {
        SwapPayload(*p, *q);
        swapped = true;
      }
    }
    if (swapped) continue;
    gap /= 2;
    if (gap == 0) return;
  }
}

void ResortAndShow(PickerState& s) {
  const PickerSettings& set = Settings();
  platform::ClearArea(s.Left + 1, s.ListTop + 1, s.Right - 1, s.FrameBottom - 1, set.FileFg,
                      set.ListBg);
  platform::PutTextAttr(s.Left + 2, s.ListTop + 1, platform::ColourAttr(set.FileFg + 128, set.ListBg),
                        "Sorting files");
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
