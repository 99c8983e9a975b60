// Keys and mouse in DOS terms.
#pragma once

#include <optional>

#include "platform/backend.h"
#include "platform/types.h"

namespace platform {

// The KeyCode of a decoded key, or nothing for an extended key DOS programs
// never see (they are skipped).
std::optional<KeyCode> ToKeyCode(DosKey key);

// Waits for a key or mouse event. Ctrl-C (Ctrl-Break) writes "^C" and a line
// end and ends the program with 255.
KeyCode GetKey();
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
