// Unicode normalisation form C (canonical composition) through libunistring:
// a letter typed as a base and a combining mark (u and U+0308) becomes the
// one precomposed letter (ü) that code page 437 and every other legacy
// character set has, so that text is converted after this, never before.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace printing {

// The text in NFC. Text of characters below U+0300 only (ASCII and Latin-1,
// nearly every address) is NFC already and comes back as it is, without a
// call into the library.
std::u32string NfcText(std::u32string_view text);

// The same for UTF-8; nothing when `utf8` is not valid UTF-8.
std::optional<std::string> NfcUtf8(std::string_view utf8);

}  // namespace printing
