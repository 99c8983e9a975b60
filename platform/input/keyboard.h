// Keys and mouse in DOS terms.
#pragma once

#include <optional>

#include "platform/backend.h"
#include "platform/types.h"

namespace platform {

// The KeyCode of a decoded key, or nothing for an extended key DOS programs
// never see (they are skipped).
std::optional<KeyCode> ToKeyCode(DosKey key);

// Where a KeyCode came from. By value alone 128..255 are ambiguous: a typed
// national character of code page 437, an extended key, and for 128..133
// also the mouse. Only the mouse makes mouse codes.
enum class KeySource : std::uint8_t { Character, ExtendedKey, Mouse };

struct KeyPress {
  KeyCode code = 0;
  KeySource source = KeySource::Character;
};

// A character typed on the keyboard that can go into a text: 32..126 and the
// national characters 128..255.
constexpr bool IsTypedCharacter(KeyPress key) {
  return key.source == KeySource::Character && key.code >= 32 && key.code != 127;
}

// Waits for a key or mouse event. Ctrl-C (Ctrl-Break) writes "^C" and a line
// end and ends the program with 255.
KeyCode GetKey();
// GetKey, telling also where the code came from.
KeyPress ReadKeyPress();
// Where the code GetKey or ReadKeyPress returned last came from; for a hook
// that is handed only the code.
KeySource LastKeySource();
// The raw character; 0 for an extended key, whose scan code the next
// ReadRawKey returns. GetKey, KeyWaiting and PauseOrKey drop that pending
// scan code first.
std::uint8_t ReadRawKey();
bool KeyWaiting();
char UpperChar(char c);  // a to z only
void SetCapsLock(bool on);
void SetNumLock(bool on);
bool CapsLock();
bool NumLock();
// (ms div 100) - 1 steps of 100 ms, ended early by a key, which is consumed.
void PauseOrKey(int ms);
// Columns the mouse must move sideways, more than this, to count.
void SetMouseThreshold(int columns);

}  // namespace platform
