// The F1 panel: the keys that are on, and the order currently shown.
#include "picker/picker_state.h"
#include "platform/input/keyboard.h"
#include "platform/screen/screen.h"

namespace picker {

namespace {

constexpr int PanelWidth = 55;
constexpr int PanelRows = 14;

void HelpLine(int x, int y, std::string_view label, std::string_view text) {
  const PickerSettings& set = Settings();
  platform::PutTextAttr(x + 4, y, platform::ColourAttr(set.KeyFg, set.FrameBg), label);
  // The description starts three columns after the label's end: a five-letter label at x + 4 fills
  // up to x + 8, so its text begins at x + 12.
  platform::PutTextAttr(x + 7 + static_cast<int>(label.size()), y,
                        platform::ColourAttr(set.FrameFg, set.FrameBg), text);
}

}  // namespace

// An order outside 1 to 5 leaves the name out rather than reading past the table. Order 2,
// ascending and unzoomed, gives " Current:  NAME in ASCENDING order (not zoomed) ".
std::string HelpTitle(const PickerState& s) {
  static constexpr const char* Orders[] = {" DOS", " NAME", " EXT", " SIZE", " TIME"};
  std::string title = " Current: ";
  if (s.SortOrder >= 1 && s.SortOrder <= 5) title += Orders[s.SortOrder - 1];
  title += s.Ascending ? " in ASCENDING order" : " in DESCENDING order";
  title += s.Zoomed ? " (Zoomed) " : " (not zoomed) ";
  return title;
}

void ShowHelp(PickerState& s) {
  const PickerSettings& set = Settings();
  const int rows = platform::ScreenRows();
  const int x = PopupLeft(s);
  // The panel hangs from the box's top row unless that pushes it off the screen. With 25 rows, a
  // top of 11 stays, ending on row 24; a top of 12 moves the panel to (25 - 14) / 2 - 1 = 4.
  const int y = s.FrameTop + PanelRows > rows ? (rows - PanelRows) / 2 - 1 : s.FrameTop;
  // Lives to the end of the function, so it outlasts the wait for a key.
  PopupScreen screen;
  if (!screen.opened()) return;

  platform::DrawPanel(x, y, x + PanelWidth - 1, y + PanelRows - 1, set.FrameFg, set.FrameBg, 1);
  platform::PutTextBetween(x, x + PanelWidth, y + PanelRows - 1, set.KeyFg, set.FrameBg,
                           HelpTitle(s));
  // Every group has fixed rows, so a disabled feature leaves a gap and the others keep their
  // places.
  if (set.SortEnabled != 0) {
    HelpLine(x, y + 2, "Alt-D", "sort in native DOS order");
    HelpLine(x, y + 3, "Alt-N", "sort alphabetically by file Name");
    HelpLine(x, y + 4, "Alt-E", "sort alphabetically by file Extension");
    HelpLine(x, y + 5, "Alt-S", "sort by file Size");
    HelpLine(x, y + 6, "Alt-T", "sort by date/Time of file");
    HelpLine(x, y + 7, "Alt-O", "sort in ascending or descending Order");
  } else {
    platform::PutTextBetween(x, x + PanelWidth, y + 3, set.FrameFg, set.FrameBg,
                             "SORTING DISABLED");
  }
  if (set.ZoomEnabled != 0) HelpLine(x, y + 9, "Alt-Z", "toggle long/short box size");
  if (set.DirChangeEnabled != 0) {
    HelpLine(x, y + 11, "Alt-C", "change to new drive/directory");
    HelpLine(x, y + 12, "Alt-B", "backup to parent directory");
  }
  platform::PutTextBetween(x, x + PanelWidth, y, set.FrameFg + 128, set.FrameBg,
                           " press any key ... ");
  platform::GetKey();  // any key closes the panel, and only that
}

}  // namespace picker
