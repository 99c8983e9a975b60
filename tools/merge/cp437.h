// Unicode characters to code page 437, the printer's character set, through
// iconv; with transliteration a missing letter becomes its nearest letters.
#pragma once

#include <iconv.h>
#include <locale.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace merge {

class Cp437Converter {
 public:
  static std::unique_ptr<Cp437Converter> Open(bool transliterate, std::string& error);
  ~Cp437Converter();
  Cp437Converter(const Cp437Converter&) = delete;
  Cp437Converter& operator=(const Cp437Converter&) = delete;

  // Appends the character's bytes to `out`; false (nothing appended) when
  // code page 437 has no letter for it, nor, with transliteration, letters
  // near it.
  bool Append(char32_t c, std::string& out);

  // The text in UTF-8, for messages; a control character shows as "?".
  std::string Utf8(std::u32string_view text);

 private:
  Cp437Converter(iconv_t exact, iconv_t near, iconv_t utf8, locale_t locale)
      : exact_(exact), near_(near), utf8_(utf8), locale_(locale) {}
  // The character through cd; nothing when iconv refuses it.
  bool Convert(iconv_t cd, char32_t c, std::string& bytes);

  iconv_t exact_;
  iconv_t near_;  // (iconv_t)-1 without transliteration
  iconv_t utf8_;
  locale_t locale_;  // whose transliteration tables iconv uses; may be 0
  // Characters already looked up; empty bytes with found false: none.
  struct Entry {
    bool found = false;
    std::string bytes;
  };
  std::unordered_map<char32_t, Entry> seen_;
};

}  // namespace merge
