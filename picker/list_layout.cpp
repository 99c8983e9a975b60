// Where the box stands, its frame, header and path line, and the page model.
#include <algorithm>

#include "picker/picker_state.h"
#include "platform/screen/screen.h"
#include "platform/text.h"

namespace picker {

namespace {

// Right minus Left, which leaves 53 columns inside the frame: the 51 characters of a long row and
// a blank on each side.
constexpr int LongWidth = 54;
// Must equal the cell width used when entries are drawn, or the columns would not fill the box.
constexpr int CellWidth = 14;
constexpr int HeaderRows = 4;  // three rows of text and the separator
constexpr std::uint8_t FullBlock = 219;
constexpr char LeftTriangle = 17;
const std::string EnterSign = "\x11\xD9";  // the Enter key's hooked arrow

void PutKeyText(int x, int y, std::string_view text) {
  const PickerSettings& set = Settings();
  platform::PutTextAttr(x, y, platform::ColourAttr(set.KeyFg, set.FrameBg), text);
}

void PutFrameText(int x, int y, std::string_view text) {
  const PickerSettings& set = Settings();
  platform::PutTextAttr(x, y, platform::ColourAttr(set.FrameFg, set.FrameBg), text);
}

// End pieces where the separator meets the frame sides.
std::pair<std::uint8_t, std::uint8_t> SeparatorEnds(int style) {
  // Styles 5 to 9 draw the frames of 0 to 4, so each pair here is a style and its shadowed twin.
  // The rest get blanks.
  switch (style) {
    case 1:
    case 6:
      return {195, 180};
    case 2:
    case 7:
      return {204, 185};
    case 3:
    case 8:
      return {199, 182};
    case 4:
    case 9:
      return {198, 181};
    default:
      return {' ', ' '};
  }
}

}  // namespace

// The header is not stored as a flag but read from the geometry, so whoever moves FrameTop or
// ListTop must keep them equal without a header and apart with one.
bool HasHeader(const PickerState& s) { return s.ListTop != s.FrameTop; }

// Works from LongBox and the settings alone and gives the unzoomed box. Columns is left to the
// caller, who must keep it in step with LongBox.
void ComputeLayout(PickerState& s) {
  const PickerSettings& set = Settings();
  const int screenRows = platform::ScreenRows();
  const int width = s.LongBox ? LongWidth : ShortColumnCount() * CellWidth + 1;

  // The long box centres at (80 - 54) / 2 = 13 and ends at column 67. A wanted column of 40 is
  // lowered to 26, so that Right is 80.
  if (set.WantedLeft == 0 || set.WantedLeft > 80) {
    s.Left = (80 - width) / 2;
  } else {
    s.Left = std::min<int>(set.WantedLeft, 80 - width);
  }
  s.Right = s.Left + width;

  s.Rows = (set.WantedRows >= 1 && set.WantedRows <= 23) ? set.WantedRows : 8;
  s.FrameTop = (set.WantedTop >= 1 && set.WantedTop <= screenRows - 2) ? set.WantedTop : 5;
  // On 25 rows the header needs FrameTop + 4 below 23, so a box starting under row 18 goes without
  // one.
  const bool header = set.ShowHeader != 0 && s.FrameTop + HeaderRows < screenRows - 2;
  s.ListTop = header ? s.FrameTop + HeaderRows : s.FrameTop;
  // ListTop and FrameBottom are lines of the frame, and the rows lie between them: ListTop 9 with
  // 8 rows ends at 18.
  s.FrameBottom = s.ListTop + s.Rows + 1;

  // A box that runs off the bottom slides up whole. With 25 rows, a top of 15, a header and 8 list
  // rows, FrameBottom falls from 28 to 25 and FrameTop becomes 12.
  if (s.FrameBottom > screenRows) {
    s.FrameBottom = screenRows;
    s.ListTop = s.FrameBottom - s.Rows - 1;
    s.FrameTop = header ? s.ListTop - HeaderRows : s.ListTop;
    // Too many rows for the screen: keep the frame on it and show fewer rows.
    if (s.FrameTop < 1) {
      // For 23 wanted rows and a header on 25 lines, FrameTop came out at -3; now ListTop is 5 and
      // 19 rows remain.
      s.FrameTop = 1;
      s.ListTop = header ? s.FrameTop + HeaderRows : s.FrameTop;
      s.Rows = s.FrameBottom - s.ListTop - 1;
    }
  }
}

// Wipes the header and the entries too, so callers draw those afterwards.
void DrawBox(PickerState& s) {
  const PickerSettings& set = Settings();
  const int screenRows = platform::ScreenRows();
  if (HasHeader(s)) {
    platform::ClearArea(s.Left, s.FrameTop, s.Right, s.ListTop - 1, set.FrameFg, set.FrameBg);
    platform::ClearArea(s.Left, s.ListTop, s.Right, s.FrameBottom, set.FileFg, set.ListBg);
  } else {
    platform::ClearArea(s.Left, s.FrameTop, s.Right, s.FrameBottom, set.FileFg, set.ListBg);
  }

  if (set.FrameStyle >= 5 && set.FrameStyle <= 9) {
    platform::DrawFrame(s.Left, s.FrameTop, s.Right, s.FrameBottom, set.FrameFg, set.FrameBg,
                        set.FrameStyle - 5);
    // The shadow needs a free column to the right and a free row below, and is dropped whole if
    // either is lacking.
    if (s.Right < 80 && s.FrameBottom < screenRows) {
      const std::string block(1, static_cast<char>(FullBlock));
      for (int y = s.FrameTop + 1; y <= s.FrameBottom + 1; ++y) {
        platform::PutTextAttr(s.Right + 1, y, platform::ShadowAttr, block);
      }
      // Runs from Left + 1 to Right; the corner cell was already drawn by the loop above.
      platform::PutTextAttr(
          s.Left + 1, s.FrameBottom + 1, platform::ShadowAttr,
          std::string(static_cast<std::size_t>(s.Right - s.Left), static_cast<char>(FullBlock)));
    }
  } else {
    platform::DrawFrame(s.Left, s.FrameTop, s.Right, s.FrameBottom, set.FrameFg, set.FrameBg,
                        set.FrameStyle);
  }

  if (HasHeader(s)) {
    platform::DrawHLine(s.Left + 1, s.Right - 1, s.ListTop, set.FrameFg, set.FrameBg,
                        set.FrameStyle);
    const auto [left, right] = SeparatorEnds(set.FrameStyle);
    PutFrameText(s.Left, s.ListTop, std::string(1, static_cast<char>(left)));
    PutFrameText(s.Right, s.ListTop, std::string(1, static_cast<char>(right)));
  }
}

void DrawPathLine(PickerState& s) {
  std::string text = s.Dir.Text() + s.NamePattern.Text();
  const int width = s.Right - s.Left;
  // A long path keeps its end, where the file pattern is.
  const int keep = HasHeader(s) ? width - 4 : width - 3;
  // The long box has room for 52 characters. Under a header, a longer text becomes the triangle
  // and its last 50; without one, where it sits on the top border, its last 51.
  if (static_cast<int>(text.size()) > width - 2) {
    text = LeftTriangle + text.substr(text.size() - static_cast<std::size_t>(std::max(keep, 0)));
  }
  PutFrameText(s.Left + 2, HasHeader(s) ? s.FrameTop + 2 : s.FrameTop, text);
}

void DrawHeader(PickerState& s) {
  const PickerSettings& set = Settings();
  if (!HasHeader(s)) {
    DrawPathLine(s);
    return;
  }
  // Directories are listed but not counted as files.
  const std::string files = platform::IntToText(s.EntryCount - s.DirCount);
  // One or two short columns are too narrow for the full header, so only the basic hint and the
  // file count are shown.
  if (!s.LongBox && s.Columns < 3) {
    DrawPathLine(s);
    PutKeyText(s.Left + 2, s.FrameTop + 1, EnterSign);
    PutFrameText(s.Left + 5, s.FrameTop + 1, "Select");
    PutFrameText(s.Left + 2, s.FrameTop + 3, "Files: ");
    PutFrameText(s.Left + 9, s.FrameTop + 3, files);
    return;
  }

  // Only the inside is cleared, which leaves the frame's sides and the separator standing.
  platform::ClearArea(s.Left + 1, s.FrameTop + 1, s.Right - 1, s.ListTop - 1, set.FrameFg,
                      set.FrameBg);
  PutFrameText(s.Left + 2, s.FrameTop + 3, "Matching files: ");
  PutFrameText(s.Left + 18, s.FrameTop + 3, files);
  const std::string total = "Total bytes: " + platform::IntToText(static_cast<long>(s.TotalBytes));
  // Aligned to the right, with one blank before the frame.
  PutFrameText(s.Right - static_cast<int>(total.size()) - 1, s.FrameTop + 3, total);

  const int hints = s.FrameTop + 1;
  if (set.HelpEnabled != 0) {
    PutKeyText(s.Left + 2, hints, "F1");
    PutFrameText(s.Left + 5, hints, "Help");
  }
  const int enter = s.Left + (s.Right - s.Left) / 2 - 7;
  PutKeyText(enter, hints, EnterSign);
  PutFrameText(enter + 3, hints, "Select");
  if (set.ToggleEnabled != 0) {
    PutKeyText(s.Right - 13, hints, "Space");
    PutFrameText(s.Right - 7, hints, "Toggle");
  }
  // Comes after the clearing above, which would wipe it.
  DrawPathLine(s);
}

// Call after any change to TopIndex, Rows or Columns. A top of 41 with 8 rows of 5 gives 80, or 60
// if the list ends there.
void SetBottom(PickerState& s) {
  s.BottomIndex = std::min(s.TopIndex + s.Rows * s.Columns - 1, static_cast<int>(s.EntryCount));
}

int LastPageTop(const PickerState& s) {
  int top;
  if (s.Columns == 1) {
    top = s.BottomIndex - s.Rows + 1;
  } else {
    // Steps back to the first entry of the bottom row so the columns stay aligned. For BottomIndex
    // 98, 5 columns and 8 rows, the row starts at 96 and the page at 96 - 35 = 61.
    const int rowStart = s.BottomIndex - ((s.BottomIndex - 1) % s.Columns);
    top = rowStart - s.Columns * (s.Rows - 1);
  }
  return std::max(top, 1);
}

// Moves by a whole row, which keeps the columns aligned. CurrentIndex is not changed here, so the
// caller must keep it on the page.
void ScrollRowDown(PickerState& s) {
  s.TopIndex += s.Columns;
  SetBottom(s);
  RedrawList(s);
}

// There is no lower limit here: call it only when a full row lies above the page, or TopIndex
// drops below 1.
void ScrollRowUp(PickerState& s) {
  s.TopIndex -= s.Columns;
  SetBottom(s);
  RedrawList(s);
}

// Needs at least one entry. CurrentIndex is set before the redraw, which paints the highlight from
// it.
void GoFirst(PickerState& s) {
  s.TopIndex = 1;
  SetBottom(s);
  s.CurrentIndex = 1;
  RedrawList(s);
}

void GoLast(PickerState& s) {
  s.TopIndex = std::max(s.EntryCount - s.Rows + 1, 1);
  s.BottomIndex = s.EntryCount;
  s.CurrentIndex = s.EntryCount;
  RedrawList(s);
}

}  // namespace picker
