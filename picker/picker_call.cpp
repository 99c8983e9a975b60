// The picker call: settings, opening and closing the picker's screen, and
// how a call ends.
#include <algorithm>

#include "picker/picker.h"
#include "picker/picker_state.h"
#include "platform/dos/directories.h"
#include "platform/heap.h"
#include "platform/input/keyboard.h"
#include "platform/screen/cursor.h"
#include "platform/screen/screen.h"

namespace picker {

PickerSettings DefaultSettings(bool monochrome) {
  PickerSettings p;  // the member defaults are the colour ones
  if (monochrome) {
    p.FrameFg = 15;
    p.FrameBg = 0;
    p.KeyFg = 15;
    p.DirFg = 7;
    p.HighlightBg = 7;
  }
  return p;
}

PickerSettings& Settings() {
  static PickerSettings settings;
  return settings;
}

bool& OutOfMemory() {
  static bool flag = false;
  return flag;
}

void InitPicker() {
  Settings() = DefaultSettings(platform::VideoSegment() == platform::MonoSegment);
  platform::SetMouseThreshold(3);
}

int ShortColumnCount() {
  // Five 14-column cells and the frame are all 80 columns hold.
  return std::clamp<int>(Settings().ShortColumns, 1, 5);
}

void OpenPicker(PickerState& s) {
  const std::size_t bytes = platform::ScreenBytes();
  if (platform::LargestFree() < bytes) {
    OutOfMemory() = true;
    return;
  }
  s.ScreenCopy = static_cast<std::uint8_t*>(platform::AllocBlock(bytes));
  platform::CopyFromScreen(s.ScreenCopy);
  s.SavedCursor = platform::GetCursor();
  platform::CursorOff();
}

void ClosePicker(PickerState& s) {
  if (Settings().RestoreOnExit != 0) platform::CopyToScreen(s.ScreenCopy);
  platform::PlaceCursor(s.SavedCursor.x, s.SavedCursor.y);
  platform::SetCursorShape(s.SavedCursor.shape);
  platform::ReleaseHeap(s.CallMark);
  s.ScreenCopy = nullptr;
  s.Head = s.Tail = nullptr;
}

namespace {

// Gives back the call's memory when a call is left by an exception (the end
// of the program at a key read), so the heap is never left marked.
struct CallMemory {
  PickerState& s;
  bool closed = false;
  ~CallMemory() {
    if (!closed) platform::ReleaseHeap(s.CallMark);
  }
};

}  // namespace

std::string PickFile(std::string_view mask, std::int16_t& code) {
  const PickerSettings& set = Settings();
  PickerState s;
  s.Mask.Set(mask);
  s.CallMark = platform::MarkHeap();
  CallMemory memory{s};
  OutOfMemory() = false;

  s.Zoomed = false;
  s.LongBox = set.StartLong != 0;
  s.Ascending = set.StartAscending == 1;
  s.SortOrder = set.StartOrder;
  s.Columns = s.LongBox ? 1 : ShortColumnCount();
  s.ResultName.Clear();

  OpenPicker(s);
  if (OutOfMemory()) {
    code = result::NoMemory;
    return {};
  }

  const std::string start = platform::GetCurrentDir(0);
  // A start directory too long to list whole is as good as unreadable.
  if (platform::DosError() != 0 || start.empty() || !PathFits(start + '\\')) {
    ClosePicker(s);
    memory.closed = true;
    code = result::NoCurrentDir;
    return {};
  }
  s.StartDir.Set(start);

  s.ResultCode = result::Chosen;
  SplitMask(s);
  ComputeLayout(s);
  s.NormalBottom = s.FrameBottom;
  ListDirectory(s);

  if (OutOfMemory()) {
    s.ResultCode = result::NoMemory;
    s.ResultName.Clear();
    // The box goes even when the caller keeps the picker's screen: a call
    // that failed leaves nothing behind.
    platform::CopyToScreen(s.ScreenCopy);
  } else {
    Browse(s);
  }
  std::string name = s.ResultName.Text();
  ClosePicker(s);
  memory.closed = true;
  code = s.ResultCode;
  return name;
}

}  // namespace picker
