#include "platform/input/keyboard.h"

#include <vector>

#include "platform/ctrl_break.h"
#include "platform/program_end.h"
#include "platform/screen/screen.h"
#include "platform/speaker.h"
#include "platform/state.h"

namespace platform {

namespace {

constexpr std::uint8_t CtrlC = 3;
// After a button code: the wait, and then that button's presses are dropped.
constexpr int ButtonRepeatMs = 200;
// Rows the pointer must move up or down to count.
constexpr int MouseRows = 2;

constexpr int RefusedKeyHz = 750, RefusedKeyMs = 150;

void AddKeys(PlatformState& s, const std::vector<DosKey>& keys) {
  s.keys.insert(s.keys.end(), keys.begin(), keys.end());
}

void TakeMouse(PlatformState& s, const InputEvent& ev) {
  if (!s.settings.mouse) return;
  // A terminal cannot move the pointer back to the centre, so motion is
  // counted from the last reported cell.
  s.mouseDx += ev.mouseX - s.mouseX;
  s.mouseDy += ev.mouseY - s.mouseY;
  s.mouseX = ev.mouseX;
  s.mouseY = ev.mouseY;
  if (ev.leftDown && !s.mouseLeft) s.mouseLeftPressed = true;
  if (ev.rightDown && !s.mouseRight) s.mouseRightPressed = true;
  s.mouseLeft = ev.leftDown;
  s.mouseRight = ev.rightDown;
}

void Take(PlatformState& s, const InputEvent& ev) {
  switch (ev.kind) {
    case InputEvent::Kind::Byte:
    case InputEvent::Kind::Named: {
      std::vector<DosKey> out;
      s.decoder.typed = s.backend->TypedCharacters();
      DecoderFeed(s.decoder, ev, s.backend->NowMs(), out);
      AddKeys(s, out);
      if (s.decoder.refused > 0) {
        // A letter code page 437 has no code for: refused with the form's
        // beep, as a key the field will not take.
        s.decoder.refused = 0;
        Beep(RefusedKeyHz, RefusedKeyMs);
      }
      break;
    }
    case InputEvent::Kind::Key:
      s.keys.push_back(ev.key);
      break;
    case InputEvent::Kind::Mouse:
      TakeMouse(s, ev);
      break;
    case InputEvent::Kind::Resize:
      s.shownValid = false;
      Present();
      break;
    case InputEvent::Kind::EndOfInput:
      // The user's terminal went away: nobody is left to press a key.
      EndProgram(1);
  }
}

// Waits up to timeoutMs (negative: without limit) for one input event, or
// less when the decoder has an unfinished sequence due. False when nothing came.
bool Pump(PlatformState& s, int timeoutMs) {
  const int due = DecoderDeadline(s.decoder, s.backend->NowMs());
  const int wait = (due >= 0 && (timeoutMs < 0 || due < timeoutMs)) ? due : timeoutMs;
  const std::optional<InputEvent> ev = s.backend->ReadInput(wait);
  if (!ev) {
    std::vector<DosKey> out;
    DecoderTick(s.decoder, s.backend->NowMs(), out);
    AddKeys(s, out);
    return false;
  }
  Take(s, *ev);
  return true;
}

// Takes in what has already arrived, without waiting. Bounded so that a
// stream of mouse reports cannot hold the caller.
void PumpAvailable(PlatformState& s) {
  for (int i = 0; i < 256 && Pump(s, 0); ++i) {
  }
}

DosKey PopKey(PlatformState& s) {
  const DosKey key = s.keys.front();
  s.keys.pop_front();
  if (!key.extended && key.code == CtrlC) BreakProgram();
  return key;
}

KeyCode ButtonCode(PlatformState& s, bool& pressed, KeyCode code) {
  WaitMs(ButtonRepeatMs);
  PumpAvailable(s);
  pressed = false;
  return code;
}

std::optional<KeyCode> MouseCode(PlatformState& s) {
  if (!s.settings.mouse) return std::nullopt;
  if (s.mouseLeftPressed) return ButtonCode(s, s.mouseLeftPressed, keys::MouseLeftButton);
  if (s.mouseRightPressed) return ButtonCode(s, s.mouseRightPressed, keys::MouseRightButton);
  std::optional<KeyCode> code;
  if (s.mouseDy <= -MouseRows) {
    code = keys::MouseUp;
  } else if (s.mouseDy >= MouseRows) {
    code = keys::MouseDown;
  } else if (s.mouseDx < -s.mouseThreshold) {
    code = keys::MouseLeft;
  } else if (s.mouseDx > s.mouseThreshold) {
    code = keys::MouseRight;
  }
  if (code) s.mouseDx = s.mouseDy = 0;
  return code;
}

bool InRange(int s, int low, int high) { return s >= low && s <= high; }

}  // namespace

std::optional<KeyCode> ToKeyCode(DosKey key) {
  if (!key.extended) return key.code;
  const int s = key.code;
  if (s == 15 || InRange(s, 16, 25) || InRange(s, 30, 38) || InRange(s, 44, 50) ||
      InRange(s, 59, 68) || InRange(s, 71, 73) || s == 75 || s == 77 || InRange(s, 79, 127))
    return static_cast<KeyCode>(128 + s);
  if (InRange(s, 128, 140)) return static_cast<KeyCode>(s + 6);
  return std::nullopt;
}

KeyPress ReadKeyPress() {
  PlatformState& s = State();
  s.pendingScan.reset();
  Present();
  // The pointer counts as put back at the centre on every call.
  s.mouseDx = s.mouseDy = 0;
  const auto give = [&s](KeyCode code, KeySource source) {
    s.lastKeySource = source;
    return KeyPress{code, source};
  };
  for (;;) {
    while (!s.keys.empty()) {
      const DosKey key = PopKey(s);
      if (const std::optional<KeyCode> code = ToKeyCode(key))
        return give(*code, key.extended ? KeySource::ExtendedKey : KeySource::Character);
    }
    if (const std::optional<KeyCode> code = MouseCode(s)) return give(*code, KeySource::Mouse);
    Pump(s, -1);
  }
}

KeyCode GetKey() { return ReadKeyPress().code; }

KeySource LastKeySource() { return State().lastKeySource; }

std::uint8_t ReadRawKey() {
  PlatformState& s = State();
  if (s.pendingScan) {
    const std::uint8_t scan = *s.pendingScan;
    s.pendingScan.reset();
    return scan;
  }
  Present();
  while (s.keys.empty()) Pump(s, -1);
  const DosKey key = PopKey(s);
  if (!key.extended) return key.code;
  s.pendingScan = key.code;
  return 0;
}

bool KeyWaiting() {
  PlatformState& s = State();
  s.pendingScan.reset();
  Present();
  if (s.keys.empty()) PumpAvailable(s);
  // Callers wait for a key by polling: a moment's wait when there is none
  // keeps such a loop from spinning the processor.
  if (s.keys.empty()) Pump(s, 1);
  return !s.keys.empty();
}

void CheckBreak() {
  PlatformState& s = State();
  PumpAvailable(s);
  if (!s.keys.empty() && !s.keys.front().extended && s.keys.front().code == CtrlC) {
    s.keys.pop_front();
    BreakProgram();
  }
}

bool BreakPending() {
  PlatformState& s = State();
  PumpAvailable(s);
  for (const DosKey& key : s.keys)
    if (!key.extended && key.code == CtrlC) return true;
  return false;
}

char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A terminal cannot switch the lock keys: the state is kept, nothing changes.
void SetCapsLock(bool on) { State().capsLock = on; }
void SetNumLock(bool on) { State().numLock = on; }
bool CapsLock() { return State().capsLock; }
bool NumLock() { return State().numLock; }

void PauseOrKey(int ms) {
  PlatformState& s = State();
  s.pendingScan.reset();
  Present();
  const int steps = ms / 100 - 1;
  for (int step = 0; step < steps; ++step) {
    const std::int64_t end = s.backend->NowMs() + 100;
    for (;;) {
      if (!s.keys.empty()) {
        PopKey(s);  // an extended key goes whole: no scan code is left behind
        return;
      }
      const std::int64_t left = end - s.backend->NowMs();
      if (left <= 0) break;
      Pump(s, static_cast<int>(left));
    }
  }
}

void SetMouseThreshold(int columns) { State().mouseThreshold = columns; }

}  // namespace platform
