// One-line editor of the text-mode kit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace platform {

// The marks at an edge of the field beyond which the text goes on.
inline constexpr std::uint8_t MoreLeftMark = 0x11;   // ◄
inline constexpr std::uint8_t MoreRightMark = 0x10;  // ►

// Edits maxLen cells at (x, y) in black on light grey padded with middle
// dots, starting from the upper-cased text, cursor after its end, overwrite
// mode. Enter accepts; Esc leaves text unchanged. The text holds up to
// capacity characters, never fewer than the field has cells (and just that
// many when not given); a longer one scrolls sideways in the field, with a
// mark on each edge beyond which it goes on.
void ReadLine(int x, int y, int maxLen, std::string_view prompt, int boxStyle, std::string& text);
void ReadLine(int x, int y, int maxLen, std::string_view prompt, int boxStyle, std::string& text,
              std::size_t capacity);
KeyCode LineReaderLastKey();  // 13 or 27

}  // namespace platform
