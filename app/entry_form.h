// The label entry form and its hot keys.
#pragma once

#include <cstdint>

#include "forms/form_engine.h"
#include "platform/types.h"

namespace app {

// Hot-key bar, form window, six fields bound to the label state; returns
// when the user leaves the form, with the screen as it was before.
void RunEntryForm();

// Key hook: F2 picks the library, F4 lists its pictures, F6 loads an
// address, F10 ends the program. Never changes key or fieldId.
void OnFormKey(platform::KeyCode& key, std::uint8_t& fieldId, forms::RefreshCode& refresh);
// Leave hook: every move redraws all fields from their variables.
void OnLeaveField(std::uint8_t& fieldId, forms::RefreshCode& refresh);
// F2: the picked name (cut to 30) becomes the library name; a cancelled
// pick empties it.
void PickLibrary();

}  // namespace app
