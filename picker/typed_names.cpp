// Names typed in the list or at an empty listing: a mask is listed, a plain
// name ends the picker.
#include "picker/picker_state.h"
#include "platform/input/line_editor.h"
#include "platform/screen/screen.h"

namespace picker {

namespace {

constexpr int FieldWidth = 53;

bool IsMask(std::string_view t) {
  return t.find_first_of("*?") != std::string_view::npos || (!t.empty() && t.back() == '\\');
}

bool HasPlace(std::string_view t) { return t.find_first_of("\\:") != std::string_view::npos; }

void ListMask(PickerState& s) {
  s.Mask = s.ResultName;
  SplitMask(s);
  Relist(s);
}

}  // namespace

std::string AskName(PickerState& s, char first) {
  const PickerSettings& set = Settings();
  const int x = PopupLeft(s);
  PopupScreen screen;
  if (!screen.opened()) return {};
  platform::DrawPanel(x, s.FrameTop, x + FieldWidth + 1, s.FrameTop + 2, set.FrameFg, set.FrameBg,
                      2);
  const char* title = first != 0 ? "  Enter filename (or Esc)  " : "  No files  - enter filename  ";
  platform::PutTextBetween(x, x + FieldWidth + 2, s.FrameTop, set.KeyFg, set.FrameBg, title);
  std::string text = first != 0 ? std::string(1, first) : std::string();
  // The whole name the picker can take, scrolled within the field.
  platform::ReadLine(x + 1, s.FrameTop + 1, FieldWidth, "", 0, text, Text80::Capacity);
  screen.Close();
  if (platform::LineReaderLastKey() == platform::keys::Esc) return {};
  return text;
}

bool TypeName(PickerState& s, char first) {
  s.ResultName.Set(AskName(s, first));
  if (s.ResultName.Empty()) return false;
  std::string name = s.ResultName.Text();
  // A bare drive means every file in that drive's current directory.
  if (name.back() == ':') s.ResultName.Set(name + "*.*");
  name = s.ResultName.Text();
  if (IsMask(name)) {
    ListMask(s);
    return false;
  }
  if (!HasPlace(name)) {
    if (!PathFits(s.Dir.Text() + name)) {
      RefusalBeep();
      return false;
    }
    s.ResultName.Set(s.Dir.Text() + name);
  }
  return true;
}

int AskNameWhenEmpty(PickerState& s) {
  s.ResultName.Set(AskName(s, 0));
  if (s.ResultName.Empty()) return 99;
  const std::string name = s.ResultName.Text();
  if (IsMask(name)) {
    ListMask(s);
    return 1;
  }
  // Still nothing listed, so the prompt comes back.
  if (HasPlace(name)) return 1;
  if (!PathFits(s.Dir.Text() + name)) {
    RefusalBeep();
    return 1;
  }
  s.ResultName.Set(s.Dir.Text() + name);
  return 0;
}

}  // namespace picker
