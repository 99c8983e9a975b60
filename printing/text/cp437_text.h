// Conversions between character sets through iconv, above all into and out
// of code page 437: the printer's character set and the one picture names
// are kept in. With transliteration a letter code page 437 lacks becomes its
// nearest letters.
#pragma once

#include <iconv.h>
#include <locale.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace printing {

// One iconv conversion descriptor, closed when it goes.
class IconvConversion {
 public:
  IconvConversion(const char* to, const char* from);
  ~IconvConversion();
  IconvConversion(IconvConversion&& other) noexcept;
  IconvConversion& operator=(IconvConversion&& other) noexcept;
  IconvConversion(const IconvConversion&) = delete;
  IconvConversion& operator=(const IconvConversion&) = delete;

  // False when iconv lacks one of the two character sets.
  bool ok() const;
  // The descriptor itself, for a caller that converts a stream piece by
  // piece and keeps its state between the pieces.
  iconv_t get() const { return cd_; }
  // All of `in`, from the conversion's initial state; nothing, with
  // `failedAt` the offset of the byte that could not be converted, when a
  // byte cannot be, or `in` ends inside a character. Requires ok().
  std::optional<std::string> Convert(std::string_view in, std::size_t& failedAt);

 private:
  iconv_t cd_;
};

// As IconvConversion::Convert through a conversion opened for the text;
// nothing with `failedAt` 0 when iconv lacks one of the character sets.
std::optional<std::string> ConvertText(const char* to, const char* from, std::string_view in,
                                       std::size_t& failedAt);

// Unicode characters one at a time into code page 437, remembering the
// answers for the characters a list uses again and again.
class Cp437Converter {
 public:
  static std::unique_ptr<Cp437Converter> Open(bool transliterate, std::string& error);

  // Appends the character's bytes to `out`; false (nothing appended) when
  // code page 437 has no letter for it, nor, with transliteration, letters
  // near it.
  bool Append(char32_t c, std::string& out);

  // The text in UTF-8, for messages; a control character shows as "?".
  std::string Utf8(std::u32string_view text);

 private:
  struct LocaleDeleter {
    void operator()(locale_t l) const { freelocale(l); }
  };
  using Locale = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleDeleter>;

  Cp437Converter(IconvConversion exact, std::optional<IconvConversion> near, IconvConversion utf8,
                 Locale locale)
      : exact_(std::move(exact)),
        near_(std::move(near)),
        utf8_(std::move(utf8)),
        locale_(std::move(locale)) {}
  // The character, as UTF-32LE, through `conversion`.
  static std::optional<std::string> Character(IconvConversion& conversion, char32_t c);

  IconvConversion exact_;
  std::optional<IconvConversion> near_;  // only with transliteration
  IconvConversion utf8_;
  Locale locale_;  // whose transliteration tables iconv uses; may be null
  // Characters already looked up; empty bytes with found false: none.
  struct Entry {
    bool found = false;
    std::string bytes;
  };
  std::unordered_map<char32_t, Entry> seen_;
};

}  // namespace printing
