#include "platform/terminal/terminal_charset.h"

#include <iconv.h>

#include <cerrno>
#include <utility>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace platform {
namespace {

// Code page 437's lines, blocks and marks as VT100 line-drawing characters:
// double lines and single ones alike, by their shape.
constexpr std::pair<std::uint8_t, char> LineDrawing[] = {
    {0xD9, 'j'}, {0xBC, 'j'}, {0xBD, 'j'}, {0xBE, 'j'}, {0xBF, 'k'}, {0xBB, 'k'}, {0xB7, 'k'},
    {0xB8, 'k'}, {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'}, {0xC0, 'm'}, {0xC8, 'm'},
    {0xD3, 'm'}, {0xD4, 'm'}, {0xC5, 'n'}, {0xCE, 'n'}, {0xD7, 'n'}, {0xD8, 'n'}, {0xC4, 'q'},
    {0xCD, 'q'}, {0xC3, 't'}, {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'}, {0xB4, 'u'}, {0xB9, 'u'},
    {0xB5, 'u'}, {0xB6, 'u'}, {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'}, {0xD0, 'v'}, {0xC2, 'w'},
    {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'}, {0xB3, 'x'}, {0xBA, 'x'}, {0xB0, 'a'}, {0xB1, 'a'},
    {0xB2, 'a'}, {0xDB, '0'}, {0xFA, '~'}, {0xF9, '~'}, {0xF8, 'f'}, {0xF1, 'g'}, {0xF3, 'y'},
    {0xF2, 'z'}, {0xE3, '{'}, {0x9C, '}'}, {0x10, '+'}, {0x11, ','}, {0x1E, '-'}, {0x1F, '.'},
};

// What the screens draw of their own and no ASCII letter stands in for:
// the field's dots (a '.' would read as one typed) and the line of the
// picker's Enter sign. The scroll marks of a long name read as well as
// '<' and '>'.
constexpr std::uint8_t ScreenCharacters[] = {0xFA, 0xD9};

class Conversion {
 public:
  Conversion(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Conversion() {
    if (ok()) iconv_close(cd_);
  }
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;
  // iconv_open's value for failure is an integer cast to a pointer.
  bool ok() const {
    return cd_ != reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
  }

  // All of `in` or nothing.
  std::optional<std::string> Convert(std::string in) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buffer[16];
    char* from = in.data();
    std::size_t fromLeft = in.size();
    char* to = buffer;
    std::size_t toLeft = sizeof buffer;
    if (iconv(cd_, &from, &fromLeft, &to, &toLeft) == static_cast<std::size_t>(-1) || fromLeft != 0)
      return std::nullopt;
    // A set that shifts states ends its character in the initial state.
    if (iconv(cd_, nullptr, nullptr, &to, &toLeft) == static_cast<std::size_t>(-1))
      return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(to - buffer));
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::optional<TerminalCharset> OpenTerminalCharset(const std::string& codeset,
                                                   std::string_view acsc, std::string& error) {
  const std::string where = "the locale's character set " + codeset + " (see LANG and LC_ALL)";
  Conversion out(codeset.c_str(), "UTF-8"), in("UTF-8", codeset.c_str());
  if (!out.ok() || !in.ok()) {
    error = "tessivo: " + where + " is unknown to iconv; use a UTF-8 locale such as C.UTF-8";
    return std::nullopt;
  }
  TerminalCharset set;
  set.name = codeset;
  for (int b = 0; b < 256; ++b) {
    std::string utf8;
    AppendUtf8(utf8, Cp437ToUnicode(static_cast<std::uint8_t>(b)));
    set.bytes[static_cast<std::size_t>(b)] = out.Convert(utf8).value_or("");
  }
  for (int b = 0x20; b < 0x7F; ++b) {
    if (set.bytes[static_cast<std::size_t>(b)] != std::string(1, static_cast<char>(b))) {
      error = "tessivo: " + where + " is not based on ASCII; use a UTF-8 locale such as C.UTF-8";
      return std::nullopt;
    }
  }
  for (const auto& [code, vt100] : LineDrawing) {
    if (!set.bytes[code].empty()) continue;  // the set's own is better
    for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
      if (acsc[i] == vt100) set.lineDrawing[code] = acsc[i + 1];
    }
  }
  for (const std::uint8_t c : ScreenCharacters) {
    if (set.bytes[c].empty() && set.lineDrawing[c] == 0) {
      std::string shown;
      AppendUtf8(shown, Cp437ToUnicode(c));
      error = "tessivo: " + where + " cannot show the screen's " + shown +
              "; use a UTF-8 locale such as C.UTF-8";
      return std::nullopt;
    }
  }
  for (int b = 0; b < 256; ++b) {
    set.typed[static_cast<std::size_t>(b)] = -1;
    const std::string byte(1, static_cast<char>(b));
    const auto utf8 = b < 0x80 ? std::optional<std::string>(byte) : in.Convert(byte);
    if (!utf8) continue;
    // One character: its code point, and the code page 437 byte of it.
    const auto* u = reinterpret_cast<const unsigned char*>(utf8->data());
    char32_t cp = 0;
    if (utf8->size() == 1) {
      cp = u[0];
    } else if (utf8->size() == 2) {
      cp = static_cast<char32_t>(((u[0] & 0x1F) << 6) | (u[1] & 0x3F));
    } else if (utf8->size() == 3) {
      cp = static_cast<char32_t>(((u[0] & 0x0F) << 12) | ((u[1] & 0x3F) << 6) | (u[2] & 0x3F));
    } else {
      continue;
    }
    if (b < 0x80) {
      set.typed[static_cast<std::size_t>(b)] = static_cast<std::int16_t>(b);
    } else if (const auto code = UnicodeToCp437(cp); code && *code >= 0x80) {
      set.typed[static_cast<std::size_t>(b)] = *code;
    }
  }
  return set;
}

}  // namespace platform
