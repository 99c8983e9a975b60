// One-line editor of the text-mode kit.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

namespace platform {

// Edits maxLen cells at (x, y) in black on light grey padded with middle
// dots, starting from the upper-cased text, cursor after its end, overwrite
// mode. Enter accepts; Esc leaves text unchanged.
void ReadLine(int x, int y, int maxLen, std::string_view prompt, int boxStyle, std::string& text);
KeyCode LineReaderLastKey();  // 13 or 27

}  // namespace platform
