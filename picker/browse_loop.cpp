// The picker's key loop: navigation, sort and box keys, pop-ups, and Enter.
#include <algorithm>

#include "picker/picker_state.h"
#include "platform/input/keyboard.h"
#include "platform/types.h"

namespace picker {

namespace {

namespace keys = platform::keys;

// Indexes count from 1, so with 3 columns entries 1, 4 and 7 leave remainder 1. A single column
// needs its own test, because any index % 1 is 0.
bool InFirstColumn(const PickerState& s) {
  return s.Columns == 1 || s.CurrentIndex % s.Columns == 1;
}

// A short final row can end before this column, so callers also bound their move by BottomIndex.
bool InLastColumn(const PickerState& s) {
  return s.Columns == 1 || s.CurrentIndex % s.Columns == 0;
}

int Page(const PickerState& s) { return s.Rows * s.Columns; }

// The caller must have checked that the target entry exists. The entry being left is redrawn while
// CurrentIndex still points to it; scrolling starts only when the new index falls below the
// window.
void StepDown(PickerState& s, int by) {
  DrawEntry(s, s.CurrentIndex);
  s.CurrentIndex += by;
  if (s.CurrentIndex > s.BottomIndex) {
    ScrollRowDown(s);
  } else {
    DrawCurrent(s, s.CurrentIndex);
  }
}

void StepUp(PickerState& s, int by) {
  DrawEntry(s, s.CurrentIndex);
  s.CurrentIndex -= by;
  if (s.CurrentIndex < s.TopIndex) {
    ScrollRowUp(s);
  } else {
    DrawCurrent(s, s.CurrentIndex);
  }
}

void ToStart(PickerState& s) {
  if (s.TopIndex == 1) {
    MoveTo(s, 1);
  } else {
    GoFirst(s);
  }
}

// Both indexes move back by one page and stop at 1: with a page of 12, top 13 and current 17
// become 1 and 5, while top 7 and current 9 both become 1.
void PageUp(PickerState& s) {
  const int page = Page(s);
  if (s.TopIndex > 1) s.TopIndex = std::max(s.TopIndex - page, 1);
  SetBottom(s);
  s.CurrentIndex = std::max(s.CurrentIndex - page, 1);
  RedrawList(s);
}

// With the last entry already in view there is no page to turn, so only the highlight moves, to
// that entry. Otherwise all three indexes advance together and are then pulled back to the list's
// end: with 20 entries and a page of 12, current 12 becomes 24 and ends at 20.
void PageDown(PickerState& s) {
  if (s.BottomIndex >= s.EntryCount) {
    MoveTo(s, s.BottomIndex);
    return;
  }
  const int page = Page(s);
  s.TopIndex += page;
  s.BottomIndex += page;
  s.CurrentIndex += page;
  if (s.BottomIndex > s.EntryCount) {
    s.BottomIndex = s.EntryCount;
    // Raising CurrentIndex by whole rows keeps its column; the clamp after it covers a short last
    // row.
    s.TopIndex = LastPageTop(s);
    while (s.CurrentIndex < s.TopIndex) s.CurrentIndex += s.Columns;
    s.CurrentIndex = std::min(s.CurrentIndex, s.BottomIndex);
  }
  RedrawList(s);
}

void ToEnd(PickerState& s) {
  if (s.BottomIndex == s.EntryCount) {
    MoveTo(s, s.EntryCount);
    return;
  }
  s.BottomIndex = s.EntryCount;
  s.TopIndex = LastPageTop(s);
  s.CurrentIndex = s.EntryCount;
  RedrawList(s);
}

std::uint8_t OrderOfKey(platform::KeyCode k) {
  switch (k) {
    case keys::AltD:
      return 1;
    case keys::AltN:
      return 2;
    case keys::AltE:
      return 3;
    case keys::AltS:
      return 4;
    case keys::AltT:
      return 5;
    default:
      return 0;
  }
}

}  // namespace

// Returns true only once ResultName is set, which ends the key loop. Opening a folder normally
// relists and returns false.
bool OpenOrChoose(PickerState& s) {
  const FileEntry* e = EntryAt(s, s.CurrentIndex);
  if (e == nullptr) return false;
  const std::string name = EntryName(*e);
  // Bit 16 is the DOS directory attribute.
  if ((e->Attr & 16) != 0) {
    const std::string dir = name == ".." ? ParentDir(s.Dir.Text()) : s.Dir.Text() + name + '\\';
    // The length is tested before Dir changes, so a refused folder leaves the current listing
    // valid.
    if (!PathFits(dir)) {
      RefusalBeep();
      return false;
    }
    s.Dir.Set(dir);
    if (Settings().SelectDirectories == 0) {
      Relist(s);
      return false;
    }
    s.ResultName.Set(DropBackslash(s.Dir.Text()));
    return true;
  }
  if (!PathFits(s.Dir.Text() + name)) {
    RefusalBeep();
    return false;
  }
  s.ResultName.Set(s.Dir.Text() + name);
  return true;
}

// True tells Browse to stop; false keeps it reading keys.
bool HandleKey(PickerState& s, platform::KeyCode k) {
  const PickerSettings& set = Settings();
  const int count = s.EntryCount;
  switch (k) {
    case keys::Down:
    case keys::MouseDown:
      // Needs an entry directly beneath: with 3 columns and 8 entries, Down on entry 6 does
      // nothing since 9 > 8.
      if (s.CurrentIndex + s.Columns <= count) StepDown(s, s.Columns);
      return false;
    case keys::Up:
    case keys::MouseUp:
      if (s.CurrentIndex > s.Columns) StepUp(s, s.Columns);
      return false;
    case keys::Right:
      if (s.CurrentIndex < count) StepDown(s, 1);
      return false;
    case keys::Left:
      if (s.CurrentIndex > 1) StepUp(s, 1);
      return false;
    case keys::MouseRight:
      // Unlike Right, which runs on into the next row, mouse movement stays within the row.
      if (!InLastColumn(s) && s.CurrentIndex < s.BottomIndex) MoveTo(s, s.CurrentIndex + 1);
      return false;
    case keys::MouseLeft:
      if (!InFirstColumn(s)) MoveTo(s, s.CurrentIndex - 1);
      return false;
    case keys::Home:
      if (s.Columns == 1) {
        ToStart(s);
      } else if (!InFirstColumn(s)) {
        MoveTo(s, s.CurrentIndex - ((s.CurrentIndex - 1) % s.Columns));
      }
      return false;
    case keys::End:
      if (s.Columns == 1) {
        if (count > s.BottomIndex) {
          GoLast(s);
        } else {
          MoveTo(s, count);
        }
      } else if (!InLastColumn(s)) {
        // With 3 columns, entry 7 aims for 7 + 3 - 1 = 9, capped at BottomIndex when the row is
        // short.
        MoveTo(s,
               std::min(s.CurrentIndex + s.Columns - (s.CurrentIndex % s.Columns), s.BottomIndex));
      }
      return false;
    case keys::CtrlHome:
      if (s.CurrentIndex > 1) ToStart(s);
      return false;
    case keys::CtrlEnd:
      if (s.CurrentIndex < count) ToEnd(s);
      return false;
    case keys::PgUp:
      if (s.CurrentIndex > 1) PageUp(s);
      return false;
    case keys::PgDn:
      if (s.CurrentIndex < count) PageDown(s);
      return false;
    case ' ':
      if (set.ToggleEnabled != 0) ToggleLongShort(s);
      return false;
    case keys::AltZ:
      if (set.ZoomEnabled != 0) ToggleZoom(s);
      return false;
    case keys::AltO:
      ToggleDirection(s);
      return false;
    case keys::AltD:
    case keys::AltN:
    case keys::AltE:
    case keys::AltS:
    case keys::AltT:
      ChangeOrder(s, OrderOfKey(k));
      return false;
    case keys::F1:
      if (set.HelpEnabled != 0) ShowHelp(s);
      return false;
    case keys::AltC:
      if (set.DirChangeEnabled != 0) ChangeDirectory(s);
      return false;
    case keys::AltB:
      if (set.DirChangeEnabled != 0 && s.Dir.Size() > 3) {
        s.Dir.Set(ParentDir(s.Dir.Text()));
        Relist(s);
      }
      return false;
    case keys::Enter:
    case keys::MouseLeftButton:
      return OpenOrChoose(s);
    case keys::Esc:
    case keys::MouseRightButton:
      s.ResultCode = result::Escaped;
      s.ResultName.Clear();
      return true;
    default:
      // The range starts after the space, which is already taken as the long/short toggle.
      if (k >= '!' && k <= '~' && set.TypedNamesEnabled != 0) {
        return TypeName(s, static_cast<char>(k));
      }
      return false;
  }
}

void Browse(PickerState& s) {
  for (;;) {
    // Checked again before every key, since a relist may leave nothing to point at. A reply of 0
    // ends with the results as they stand; replies other than 0 and 99 test the count again.
    while (s.EntryCount == 0) {
      const int r = AskNameWhenEmpty(s);
      if (r == 0) return;
      if (r == 99) {
        s.ResultCode = result::NothingEntered;
        return;
      }
    }
    const platform::KeyPress key = platform::ReadKeyPress();
    // A typed national character begins a name like any other printable
    // one; it is never taken for the mouse or an extended key of its code.
    if (platform::IsTypedCharacter(key) && key.code >= 128) {
      if (Settings().TypedNamesEnabled != 0 && TypeName(s, static_cast<char>(key.code))) return;
      continue;
    }
    const platform::KeyCode k = static_cast<platform::KeyCode>(
        static_cast<unsigned char>(platform::UpperChar(static_cast<char>(key.code))));
    // No key that ends the picker leaves an empty listing behind.
    if (HandleKey(s, k)) return;
  }
}

}  // namespace picker
