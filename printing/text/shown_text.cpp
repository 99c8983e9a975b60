/*
 * Escapes what a message echoes and measures how much of it to show. SequenceLength decides which
 * bytes form one well-formed character beyond ASCII, and the functions that walk text step forward
 * by its answer. ShownText scans with HoldsControls first and copies text without controls
 * unchanged, while QuotedValue cuts before it escapes.
 */
#include "printing/text/shown_text.h"

#include <cstddef>
#include <cstdint>

namespace printing {

namespace {

// The length of the well-formed UTF-8 sequence that starts `text` (with no
// overlong form, surrogate or value above U+10FFFF), or 0.
std::size_t SequenceLength(std::string_view text, char32_t& value) {
  // Needs a non-empty `text`. `value` may be overwritten even when 0 comes back, so it counts only
  // with a non-zero length.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  char32_t lowest = 0;
  // C0 and C1 could start only overlong forms and are refused here. A longer one such as E0 80 80
  // gives value 0, below 0x800, and fails the check after the loop.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, lowest = 0x80, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, lowest = 0x800, value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, lowest = 0x10000, value = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    // For C3 BC, 0x03 shifted left by 6 is 0xC0, and adding 0x3C gives U+00FC.
    value = (value << 6) | (byte(i) & 0x3F);
  }
  if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return length;
}

void AppendHex(std::uint8_t byte, std::string& out) {
  constexpr std::string_view Digits = "0123456789ABCDEF";
  out += "\\x";
  out += Digits[byte >> 4];
  out += Digits[byte & 0x0F];
}

}  // namespace

std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto lead = static_cast<std::uint8_t>(text[0]);
    if (lead == '\\') {
      out += "\\\\";
      text.remove_prefix(1);
    } else if (lead >= 0x20 && lead < 0x7F) {
      out += text[0];
      text.remove_prefix(1);
    } else if (char32_t c = 0; const std::size_t n = lead >= 0x80 ? SequenceLength(text, c) : 0) {
      if (c >= 0x80 && c <= 0x9F) {
        // U+009B arrives as C2 9B and leaves as \xC2\x9B.
        for (std::size_t i = 0; i < n; ++i) AppendHex(static_cast<std::uint8_t>(text[i]), out);
      } else {
        out.append(text.substr(0, n));
      }
      text.remove_prefix(n);
    } else {
      // DEL and broken bytes end here. Dropping just one byte lets a valid character right after
      // it still be recognised.
      AppendHex(lead, out);
      text.remove_prefix(1);
    }
  }
  return out;
}

bool HoldsControls(std::string_view text) {
  while (!text.empty()) {
    const auto lead = static_cast<std::uint8_t>(text[0]);
    std::size_t n = 1;
    if (lead < 0x20 || lead == 0x7F) return true;
    if (lead >= 0x80) {
      char32_t c = 0;
      n = SequenceLength(text, c);
      if (n == 0 || (c >= 0x80 && c <= 0x9F)) return true;
    }
    text.remove_prefix(n);
  }
  return false;
}

std::string ShownText(std::string_view text) {
  return HoldsControls(text) ? EscapeControls(text) : std::string(text);
}

std::string QuotedValue(std::string_view value, std::size_t characters) {
  // The first `characters` characters: a well-formed sequence counts once,
  // any other byte once.
  std::size_t end = 0;
  for (std::size_t shown = 0; end < value.size() && shown < characters; ++shown) {
    char32_t c = 0;
    const std::size_t n = SequenceLength(value.substr(end), c);
    // Zero covers ASCII as well as broken bytes; both advance by one.
    end += n == 0 ? 1 : n;
  }
  std::string out = "\"";
  // Cutting first keeps an escape from being split. EscapeControls leaves quotes alone, so they
  // get their backslash here.
  for (const char c : EscapeControls(value.substr(0, end))) {
    if (c == '"') out += '\\';
    out += c;
  }
  out += '"';
  if (end < value.size()) out += "...";
  return out;
}

}  // namespace printing
