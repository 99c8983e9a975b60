// Entries on the screen: their cells, the highlight, the page, and the two
// changes of the box's shape.
#include <algorithm>

#include "picker/picker_state.h"
#include "platform/screen/screen.h"

namespace picker {

namespace {

// One blank, the 12 characters of a padded name, one blank. The wider text of the long box is
// unaffected, since its single column always multiplies this by zero.
constexpr int CellWidth = 14;

void DrawCell(const PickerState& s, int i, const FileEntry& e, bool current) {
  const PickerSettings& set = Settings();
  std::uint8_t attr;
  // The highlight is tested first, so a current directory loses its own colour while the bar is on
  // it.
  if (current) {
    attr = platform::ColourAttr(set.HighlightFg, set.HighlightBg);
  } else if ((e.Attr & 16) != 0) {
    attr = platform::ColourAttr(set.DirFg, set.ListBg);
  } else {
    attr = platform::ColourAttr(set.FileFg, set.ListBg);
  }
  std::string cell = " ";
  cell += EntryText(s, e);
  cell += ' ';
  platform::PutTextAttr(EntryColumn(s, i), EntryRow(s, i), attr, cell);
}

void DrawAt(const PickerState& s, int i, bool current) {
  // Indexes off the page are ignored, because their computed row would lie outside the list area.
  if (i < s.TopIndex || i > s.BottomIndex) return;
  if (const FileEntry* e = EntryAt(s, i)) DrawCell(s, i, *e, current);
}

}  // namespace

// Entries run across a row before going down. With TopIndex 1 and 5 columns, entry 7 is 6 places
// on: row ListTop + 2, column Left + 15.
int EntryRow(const PickerState& s, int i) { return s.ListTop + 1 + (i - s.TopIndex) / s.Columns; }

int EntryColumn(const PickerState& s, int i) {
  return s.Left + 1 + ((i - s.TopIndex) % s.Columns) * CellWidth;
}

void DrawEntry(const PickerState& s, int i) { DrawAt(s, i, false); }

void DrawCurrent(const PickerState& s, int i) { DrawAt(s, i, true); }

void RedrawList(PickerState& s) {
  const PickerSettings& set = Settings();
  if (s.Columns > 1 && s.BottomIndex == s.EntryCount) {
    // A partly filled last row must not keep what a fuller page left there.
    platform::ClearArea(s.Left + 1, s.FrameBottom - 1, s.Right - 1, s.FrameBottom - 1, set.FileFg,
                        set.ListBg);
  }
  // An empty list has BottomIndex 0 below TopIndex 1, so nothing is drawn.
  if (s.BottomIndex < s.TopIndex) return;
  // One walk of the chain for the whole page.
  FileEntry* e = EntryAt(s, s.TopIndex);
  for (int i = s.TopIndex; i <= s.BottomIndex && e != nullptr; ++i, e = NextShown(s, e)) {
    if (i != s.CurrentIndex) DrawCell(s, i, *e, false);
  }
  DrawCurrent(s, s.CurrentIndex);
}

// Does not scroll: n must already be on the page, or the bar vanishes. The old cell is repainted
// plain before CurrentIndex is overwritten.
void MoveTo(PickerState& s, int n) {
  DrawEntry(s, s.CurrentIndex);
  s.CurrentIndex = n;
  DrawCurrent(s, n);
}

void ToggleLongShort(PickerState& s) {
  s.LongBox = !s.LongBox;
  s.Columns = s.LongBox ? 1 : ShortColumnCount();
  // The saved screen goes back first, since the new shape may not cover all of the old one.
  platform::CopyToScreen(s.ScreenCopy);
  ComputeLayout(s);
  // ComputeLayout knows nothing of zoom and has just set the normal height, so the zoomed one is
  // applied again.
  if (s.Zoomed) {
    s.FrameBottom = Settings().ZoomBottom;
    s.Rows = s.FrameBottom - s.ListTop - 1;
  }

  const int page = s.Rows * s.Columns;
  s.TopIndex = 1;
  while (s.TopIndex + page - 1 < s.CurrentIndex) s.TopIndex += page;
  s.BottomIndex = s.TopIndex + page - 1;
  if (s.BottomIndex > s.EntryCount) {
    s.BottomIndex = s.EntryCount;
    // LastPageTop reads BottomIndex, so the cut to EntryCount must come first. The top then moves
    // up to fill the page.
    if (s.EntryCount >= page) s.TopIndex = LastPageTop(s);
  }

  DrawBox(s);
  DrawHeader(s);
  RedrawList(s);
}

void ToggleZoom(PickerState& s) {
  const PickerSettings& set = Settings();
  if (s.Zoomed) {
    platform::CopyToScreen(s.ScreenCopy);
    s.Zoomed = false;
    s.FrameBottom = s.NormalBottom;
    s.Rows = s.FrameBottom - s.ListTop - 1;
    SetBottom(s);
    // The page shrinks from below, so a current entry beyond its new end is pulled up to the last
    // one shown.
    s.CurrentIndex = std::min(s.CurrentIndex, s.BottomIndex);
  } else {
    // Refused before anything is touched when the zoomed box would be no taller or would not fit
    // the screen.
    if (set.ZoomBottom <= s.FrameBottom || set.ZoomBottom > platform::ScreenRows()) return;
    platform::CopyToScreen(s.ScreenCopy);
    s.Zoomed = true;
    s.FrameBottom = set.ZoomBottom;
    s.Rows = s.FrameBottom - s.ListTop - 1;
    SetBottom(s);  // the page keeps its top and grows downwards
  }
  DrawBox(s);
  DrawHeader(s);
  RedrawList(s);
}

}  // namespace picker
