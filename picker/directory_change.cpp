// The Alt-C dialog: a new drive, directory or pattern, typed over the old.
#include "picker/picker_state.h"
#include "platform/input/line_editor.h"
#include "platform/screen/screen.h"
#include "platform/speaker.h"

namespace picker {

namespace {
constexpr int FieldWidth = 53;
}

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
  std::string text = s.Dir.Text() + s.NamePattern.Text();
  {
    PopupScreen screen;
    if (!screen.opened()) return;
    platform::DrawPanel(x, s.FrameTop, x + FieldWidth + 1, s.FrameTop + 2, set.FrameFg,
                        set.FrameBg, 2);
    platform::PutTextBetween(x, x + FieldWidth + 2, s.FrameTop, set.KeyFg, set.FrameBg,
                             "  Directory of Files  ");
    platform::ReadLine(x + 1, s.FrameTop + 1, FieldWidth, "", 0, text);
  }
  if (platform::LineReaderLastKey() == platform::keys::Esc) return;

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
