#include "platform/input/line_editor.h"

#include <algorithm>

#include "platform/screen/cursor.h"
#include "platform/input/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/speaker.h"
#include "platform/state.h"

namespace platform {

namespace {

constexpr std::uint8_t PadChar = 250;  // middle dot
constexpr int RefuseHz = 500, RefuseMs = 50;

struct LineEdit {
  std::string text;
  std::size_t pos = 0;
  std::size_t maxLen = 0;
  bool insert = false;
};

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperChar(c);
  return out;
}

void Draw(const LineEdit& e, int x, int y) {
  const std::uint8_t attr = ColourAttr(colour::Black, colour::LightGrey);
  std::string cells = e.text;
  cells.append(e.maxLen - cells.size(), static_cast<char>(PadChar));
  PutTextAttr(x, y, attr, cells);
  // With the field full, the cursor waits on its last cell.
  const std::size_t at = std::min(e.pos, e.maxLen - 1);
  MoveCursor(x + static_cast<int>(at), y);
  SetCursorShape(e.insert ? CursorShape::Line : CursorShape::Block);
}

// False when the key is not one the editor knows.
bool Edit(LineEdit& e, KeyCode key) {
  switch (key) {
    case keys::Left: if (e.pos > 0) --e.pos; return true;
    case keys::Right: if (e.pos < e.text.size()) ++e.pos; return true;
    case keys::Home: e.pos = 0; return true;
    case keys::End: e.pos = e.text.size(); return true;
    case keys::Ins: e.insert = !e.insert; return true;
    case keys::Del: if (e.pos < e.text.size()) e.text.erase(e.pos, 1); return true;
    case keys::Backspace:
      if (e.pos > 0) e.text.erase(--e.pos, 1);
      return true;
    case keys::AltD: e.text.clear(); e.pos = 0; return true;
    default: break;
  }
  if (key < 32 || key > 126) return false;
  const char c = UpperChar(static_cast<char>(key));
  if (!e.insert && e.pos < e.text.size()) {
    e.text[e.pos++] = c;
  } else if (e.text.size() < e.maxLen) {
    e.text.insert(e.pos++, 1, c);
  } else {
    return false;  // the field is full
  }
  return true;
}

}  // namespace

void ReadLine(int x, int y, int maxLen, std::string_view prompt, int boxStyle, std::string& text) {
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
  e.maxLen = static_cast<std::size_t>(maxLen);
  e.text = Upper(std::string_view(text).substr(0, e.maxLen));
  e.pos = e.text.size();
  for (;;) {
    Draw(e, x, y);
    const KeyCode key = GetKey();
    if (key == keys::Enter || key == keys::Esc) {
      if (key == keys::Enter) text = e.text;
      s.lineReaderLastKey = key;
      s.cursor.shape = shape;
      return;
    }
    // The mouse is no key: moving it must not sound the refusal beep. Without
    // a mouse these codes are typed national characters, refused as keys.
    if (s.settings.mouse && key >= keys::MouseUp && key <= keys::MouseLeftButton) continue;
    if (!Edit(e, key)) Beep(RefuseHz, RefuseMs);
  }
}

KeyCode LineReaderLastKey() { return State().lineReaderLastKey; }

}  // namespace platform
