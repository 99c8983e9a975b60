#include "printing/text/shown_text.h"

#include <cstdint>

namespace printing {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text` and its
// code point; 0 when the bytes there are not one (overlong forms and
// surrogates included, as they are how decoders are tricked).
std::size_t DecodeUtf8(std::string_view text, char32_t& point) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    point = lead;
    return 1;
  } else if ((lead & 0xe0) == 0xc0) {
    length = 2, min = 0x80, point = lead & 0x1fu;
  } else if ((lead & 0xf0) == 0xe0) {
    length = 3, min = 0x800, point = lead & 0x0fu;
  } else if ((lead & 0xf8) == 0xf0) {
    length = 4, min = 0x10000, point = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    point = (point << 6) | (byte(i) & 0x3fu);
  }
  if (point < min || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) return 0;
  return length;
}

// Code points a terminal or a log reader acts on rather than shows: C0 and
// C1 controls, DEL, the line and paragraph separators, the marks that turn
// the direction of what follows, and the byte-order mark.
bool Printable(char32_t point) {
  if (point < 0x20 || (point >= 0x7f && point < 0xa0)) return false;
  if (point == 0x200e || point == 0x200f || point == 0x2028 || point == 0x2029) return false;
  if ((point >= 0x202a && point <= 0x202e) || (point >= 0x2066 && point <= 0x2069)) return false;
  return point != 0xfeff;
}

void AppendHex(std::string& out, std::uint8_t byte) {
  constexpr const char* Digits = "0123456789abcdef";
  out += "\\x";
  out += Digits[byte >> 4];
  out += Digits[byte & 0xf];
}

// Appends `text` escaped, at most `characters` of it; true when all of it fit.
bool AppendEscaped(std::string& out, std::string_view text, bool quoted, std::size_t characters) {
  std::size_t shown = 0;
  for (std::size_t at = 0; at < text.size(); ++shown) {
    if (shown == characters) return false;
    char32_t point = 0;
    const std::size_t length = DecodeUtf8(text.substr(at), point);
    if (length == 0) {
      AppendHex(out, static_cast<std::uint8_t>(text[at]));
      ++at;
      continue;
    }
    if (point == '\\' || (quoted && point == '"')) {
      out += '\\';
      out += static_cast<char>(point);
    } else if (point == '\n') {
      out += "\\n";
    } else if (point == '\r') {
      out += "\\r";
    } else if (point == '\t') {
      out += "\\t";
    } else if (point == 0x1b) {
      out += "\\e";
    } else if (Printable(point)) {
      out.append(text.substr(at, length));
    } else {
      for (std::size_t i = 0; i < length; ++i)
        AppendHex(out, static_cast<std::uint8_t>(text[at + i]));
    }
    at += length;
  }
  return true;
}

}  // namespace

bool HoldsUnshownText(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    char32_t point = 0;
    const std::size_t length = DecodeUtf8(text.substr(at), point);
    if (length == 0 || !Printable(point)) return true;
    at += length;
  }
  return false;
}

std::string EscapedText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscaped(out, text, false, text.size());
  return out;
}

std::string ShownText(std::string_view text) {
  return HoldsUnshownText(text) ? EscapedText(text) : std::string(text);
}

std::string QuotedValue(std::string_view value, std::size_t characters) {
  std::string out = "\"";
  const bool whole = AppendEscaped(out, value, true, characters);
  out += '"';
  if (!whole) out += "...";
  return out;
}

}  // namespace printing
