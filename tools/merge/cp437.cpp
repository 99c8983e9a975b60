#include "tools/merge/cp437.h"

#include <cerrno>

namespace merge {

namespace {

const iconv_t NoConverter = reinterpret_cast<iconv_t>(-1);
// Enough for every letter a list could hold; a file of every character
// there is gets looked up again instead of filling memory.
constexpr std::size_t MaxRemembered = 4096;

}  // namespace

std::unique_ptr<Cp437Converter> Cp437Converter::Open(bool transliterate, std::string& error) {
  iconv_t exact = iconv_open("CP437", "UTF-32LE");
  if (exact == NoConverter) {
    error = "this system's iconv has no code page 437";
    return nullptr;
  }
  iconv_t utf8 = iconv_open("UTF-8", "UTF-32LE");
  if (utf8 == NoConverter) {
    iconv_close(exact);
    error = "this system's iconv has no UTF-8";
    return nullptr;
  }
  iconv_t near = NoConverter;
  locale_t locale = nullptr;
  if (transliterate) {
    near = iconv_open("CP437//TRANSLIT", "UTF-32LE");
    // iconv transliterates by the tables of the thread's locale; the C
    // locale has almost none, C.UTF-8 decomposes accented letters (ř gives r),
    // and the result is then the same for every user.
    locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (!locale) locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  }
  return std::unique_ptr<Cp437Converter>(new Cp437Converter(exact, near, utf8, locale));
}

Cp437Converter::~Cp437Converter() {
  iconv_close(exact_);
  iconv_close(utf8_);
  if (near_ != NoConverter) iconv_close(near_);
  if (locale_) freelocale(locale_);
}

bool Cp437Converter::Convert(iconv_t cd, char32_t c, std::string& bytes) {
  char in[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                static_cast<char>((c >> 16) & 0xFF), static_cast<char>((c >> 24) & 0xFF)};
  char out[32];
  char* ip = in;
  std::size_t inLeft = sizeof in;
  char* op = out;
  std::size_t outLeft = sizeof out;
  const std::size_t r = iconv(cd, &ip, &inLeft, &op, &outLeft);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (r == static_cast<std::size_t>(-1)) return false;
  bytes.assign(out, sizeof out - outLeft);
  return true;
}

std::string Cp437Converter::Utf8(std::u32string_view text) {
  std::string out, bytes;
  for (char32_t c : text) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) c = '?';
    if (Convert(utf8_, c, bytes)) out += bytes;
  }
  return out;
}

bool Cp437Converter::Append(char32_t c, std::string& out) {
  // Code page 437 keeps ASCII where it is.
  if (c < 0x80) {
    out += static_cast<char>(c);
    return true;
  }
  if (const auto it = seen_.find(c); it != seen_.end()) {
    if (it->second.found) out += it->second.bytes;
    return it->second.found;
  }
  Entry entry;
  entry.found = Convert(exact_, c, entry.bytes);
  if (!entry.found && near_ != NoConverter) {
    const locale_t previous = locale_ ? uselocale(locale_) : nullptr;
    entry.found = Convert(near_, c, entry.bytes);
    if (previous) uselocale(previous);
    // iconv's "?" for a character it has no letters for is no near letter.
    if (entry.bytes == "?") entry.found = false;
  }
  if (!entry.found) entry.bytes.clear();
  if (seen_.size() < MaxRemembered) seen_.emplace(c, entry);
  if (entry.found) out += entry.bytes;
  return entry.found;
}

}  // namespace merge
