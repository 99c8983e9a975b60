// The terminal's character set when the locale's is not UTF-8: what each
// code page 437 character is sent as (the set's own bytes through iconv, or
// the terminal's line-drawing set for lines and marks the set lacks), and
// which character each typed byte of the set is.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct TerminalCharset {
  std::string name;  // as nl_langinfo(CODESET) gives it
  // A code page 437 byte in the set's bytes; empty when the set lacks it.
  std::array<std::string, 256> bytes;
  // Else the terminal's line-drawing character for it (acsc); 0 for none.
  std::array<char, 256> lineDrawing{};
  // A typed byte of the set as code page 437; -1 when page 437 lacks it.
  std::array<std::int16_t, 256> typed{};
};

// The set named `codeset`, with the terminal's acsc pairs (the VT100
// line-drawing character, then the terminal's, for each). Fails with a
// one-line `error` when iconv does not know the set, when it is not based
// on ASCII, or when neither it nor the line-drawing set can show one of
// the characters the screens draw themselves that no ASCII letter stands
// in for (the field's dots, the line of the Enter sign).
std::optional<TerminalCharset> OpenTerminalCharset(const std::string& codeset,
                                                   std::string_view acsc, std::string& error);

}  // namespace platform
