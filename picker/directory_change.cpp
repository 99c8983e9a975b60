// The Alt-C dialog: a new drive, directory or pattern, typed over the old.
#include <algorithm>

#include "picker/picker_state.h"
#include "platform/input/keyboard.h"
#include "platform/input/line_editor.h"
#include "platform/screen/screen.h"
#include "platform/speaker.h"

namespace picker {

namespace {

constexpr int FieldWidth = 53;

// Names are matched without regard to case, and the editor upper-cases.
bool SameText(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return platform::UpperChar(x) == platform::UpperChar(y);
  });
}

}  // namespace

void RefusalBeep() {
  platform::SpeakerOn(800);
  platform::WaitMs(200);
  platform::SpeakerOff();
}

void ChangeDirectory(PickerState& s) {
  const PickerSettings& set = Settings();
  const Text80 oldDir = s.Dir;
  const Text80 oldPattern = s.NamePattern;
  const int x = PopupLeft(s);
  const std::string offered = s.Dir.Text() + s.NamePattern.Text();
  std::string text = offered;
  {
    PopupScreen screen;
    if (!screen.opened()) return;
    platform::DrawPanel(x, s.FrameTop, x + FieldWidth + 1, s.FrameTop + 2, set.FrameFg, set.FrameBg,
                        2);
    platform::PutTextBetween(x, x + FieldWidth + 2, s.FrameTop, set.KeyFg, set.FrameBg,
                             "  Directory of Files  ");
    // The whole text, scrolled within the field: a cut one names another place.
    platform::ReadLine(x + 1, s.FrameTop + 1, FieldWidth, "", 0, text,
                       std::max(offered.size(), Text80::Capacity));
  }
  if (platform::LineReaderLastKey() == platform::keys::Esc) return;
  if (text.size() > Text80::Capacity) {
    // A deep directory with its pattern can be longer than a mask holds.
    // Unchanged, it is the place listed now; changed, it cannot be taken whole.
    if (SameText(text, offered)) {
      Relist(s);
    } else {
      RefusalBeep();
    }
    return;
  }

  s.Mask.Set(text);
  SplitMask(s);
  Relist(s);
  if (s.EntryCount == 0) {
    // Nothing there: say so with the speaker and show the old place again.
    RefusalBeep();
    s.Dir = oldDir;
    s.NamePattern = oldPattern;
    Relist(s);
  }
}

}  // namespace picker
