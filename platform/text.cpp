/*
 * Fits text into fixed-width fields and converts between text and integers. The three aligners
 * share one rule: the text is cut to the width first, with a negative width taken as 0, so the
 * unsigned subtraction that counts the padding cannot wrap. The number reader has no error result:
 * bad input and a real zero both give 0.
 */
#include "platform/text.h"

#include <algorithm>
#include <cstdint>

namespace platform {

namespace {
// A text longer than the field keeps its first width characters.
std::string_view Fitted(std::string_view text, int width) {
  return text.substr(0, static_cast<std::size_t>(std::max(width, 0)));
}
}  // namespace

std::string AlignLeft(std::string_view text, int width, char ch) {
  std::string out(Fitted(text, width));
  out.append(static_cast<std::size_t>(std::max(width, 0)) - out.size(), ch);
  return out;
}

std::string AlignRight(std::string_view text, int width, char ch) {
  const std::string_view fitted = Fitted(text, width);
  std::string out(static_cast<std::size_t>(std::max(width, 0)) - fitted.size(), ch);
  out.append(fitted);
  return out;
}

std::string AlignCentre(std::string_view text, int width, char ch) {
  const std::string_view fitted = Fitted(text, width);
  const std::size_t total = static_cast<std::size_t>(std::max(width, 0));
  // An odd fill character goes to the right: "ab" in width 5 gets 1 before and 2 after.
  const std::size_t before = (total - fitted.size()) / 2;
  std::string out(before, ch);
  out.append(fitted);
  out.append(total - out.size(), ch);
  return out;
}

std::string IntToText(long value) { return std::to_string(value); }

std::int16_t TextToInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  unsigned base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return 0;
  // Unsigned arithmetic wraps, which keeps the low 16 bits right for any length.
  std::uint32_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      // One bad character, even a trailing blank, discards the digits already read: "12 " gives 0.
      return 0;
    }
    value = value * base + digit;
  }
  if (negative) value = 0u - value;
  // The low 16 bits are read as signed: "40000" gives 40000 - 65536 = -25536, and "$FFFF" gives
  // -1.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFFu));
}

int LastPosOf(char ch, std::string_view text) {
  const std::size_t pos = text.rfind(ch);
  return pos == std::string_view::npos ? 0 : static_cast<int>(pos) + 1;
}

}  // namespace platform
