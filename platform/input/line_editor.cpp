#include "platform/input/line_editor.h"

#include <algorithm>

#include "platform/input/keyboard.h"
#include "platform/screen/cursor.h"
#include "platform/screen/screen.h"
#include "platform/speaker.h"
#include "platform/state.h"

namespace platform {

namespace {

constexpr std::uint8_t PadChar = 250;  // middle dot
constexpr int RefuseHz = 500, RefuseMs = 50;
// A field narrower than this has no room for marks beside the cursor.
constexpr std::size_t MarkedWidth = 3;

struct LineEdit {
  std::string text;
  std::size_t pos = 0;       // where the next character goes, 0..text.size()
  std::size_t capacity = 0;  // at least 1
  std::size_t width = 0;     // cells of the field, at least 1
  std::size_t first = 0;     // text position shown in the field's first cell
  bool insert = false;
};

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperChar(c);
  return out;
}

// With the text full, the cursor waits on its last character.
std::size_t CursorPos(const LineEdit& e) { return std::min(e.pos, e.capacity - 1); }

bool MoreLeft(const LineEdit& e, std::size_t first) { return e.width >= MarkedWidth && first > 0; }

bool MoreRight(const LineEdit& e, std::size_t first) {
  return e.width >= MarkedWidth && e.text.size() > first + e.width;
}

// The cursor is on a cell of the field that no mark covers.
bool CursorShown(const LineEdit& e, std::size_t first) {
  const std::size_t at = CursorPos(e);
  const std::size_t low = first + (MoreLeft(e, first) ? 1 : 0);
  const std::size_t high = first + e.width - 1 - (MoreRight(e, first) ? 1 : 0);
  return at >= low && at <= high;
}

// Scrolls as little as keeps the cursor in view, and never further right
// than leaves the end of the text (and the cursor after it) at the field's
// right edge.
void Scroll(LineEdit& e) {
  const std::size_t cellsNeeded = std::min(e.text.size() + 1, e.capacity);
  const std::size_t start =
      std::min(e.first, cellsNeeded > e.width ? cellsNeeded - e.width : std::size_t{0});
  // One of start - d and start + d is shown for some d up to the cursor's distance.
  for (std::size_t d = 0;; ++d) {
    if (d <= start && CursorShown(e, start - d)) {
      e.first = start - d;
      return;
    }
    if (CursorShown(e, start + d)) {
      e.first = start + d;
      return;
    }
  }
}

void Draw(LineEdit& e, int x, int y) {
  Scroll(e);
  std::string cells(e.width, static_cast<char>(PadChar));
  for (std::size_t i = 0; i < e.width && e.first + i < e.text.size(); ++i)
    cells[i] = e.text[e.first + i];
  if (MoreLeft(e, e.first)) cells.front() = static_cast<char>(MoreLeftMark);
  if (MoreRight(e, e.first)) cells.back() = static_cast<char>(MoreRightMark);
  PutTextAttr(x, y, ColourAttr(colour::Black, colour::LightGrey), cells);
  MoveCursor(x + static_cast<int>(CursorPos(e) - e.first), y);
  SetCursorShape(e.insert ? CursorShape::Line : CursorShape::Block);
}

// False when the field is full.
bool Type(LineEdit& e, KeyCode code) {
  // The rule of the kit: a to z are upper-cased, every other character stays.
  const char c = UpperChar(static_cast<char>(code));
  if (!e.insert && e.pos < e.text.size()) {
    e.text[e.pos++] = c;
  } else if (e.text.size() < e.capacity) {
    e.text.insert(e.pos++, 1, c);
  } else {
    return false;
  }
  return true;
}

// False when the key is not one the editor knows.
bool Edit(LineEdit& e, KeyCode key) {
  switch (key) {
    case keys::Left:
      if (e.pos > 0) --e.pos;
      return true;
    case keys::Right:
      if (e.pos < e.text.size()) ++e.pos;
      return true;
    case keys::Home:
      e.pos = 0;
      return true;
    case keys::End:
      e.pos = e.text.size();
      return true;
    case keys::Ins:
      e.insert = !e.insert;
      return true;
    case keys::Del:
      if (e.pos < e.text.size()) e.text.erase(e.pos, 1);
      return true;
    case keys::Backspace:
      if (e.pos > 0) e.text.erase(--e.pos, 1);
      return true;
    case keys::AltD:
      e.text.clear();
      e.pos = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace

void ReadLine(int x, int y, int maxLen, std::string_view prompt, int boxStyle, std::string& text) {
  ReadLine(x, y, maxLen, prompt, boxStyle, text, static_cast<std::size_t>(std::max(maxLen, 0)));
}

void ReadLine(int x, int y, int maxLen, std::string_view prompt, int boxStyle, std::string& text,
              std::size_t capacity) {
  PlatformState& s = State();
  if (maxLen <= 0) {
    s.lineReaderLastKey = keys::Enter;
    return;
  }
  const int promptX = x - static_cast<int>(prompt.size());
  const int fg = s.textAttr & 0x0F, bg = (s.textAttr >> 4) & 0x07;
  if (boxStyle != 0) DrawFrame(promptX - 1, y - 1, x + maxLen, y + 1, fg, bg, boxStyle);
  if (!prompt.empty()) PutText(promptX, y, fg, bg, prompt);

  const CursorShape shape = s.cursor.shape;
  LineEdit e;
  e.width = static_cast<std::size_t>(maxLen);
  e.capacity = std::max(capacity, e.width);
  e.text = Upper(std::string_view(text).substr(0, e.capacity));
  e.pos = e.text.size();
  for (;;) {
    Draw(e, x, y);
    const KeyPress key = ReadKeyPress();
    // The mouse is no key: moving it must not sound the refusal beep.
    if (key.source == KeySource::Mouse) continue;
    if (key.code == keys::Enter || key.code == keys::Esc) {
      if (key.code == keys::Enter) text = e.text;
      s.lineReaderLastKey = key.code;
      s.cursor.shape = shape;
      return;
    }
    // A typed character is typed, also one whose code an extended key shares.
    const bool done = IsTypedCharacter(key) ? Type(e, key.code) : Edit(e, key.code);
    if (!done) Beep(RefuseHz, RefuseMs);
  }
}

KeyCode LineReaderLastKey() { return State().lineReaderLastKey; }

}  // namespace platform
