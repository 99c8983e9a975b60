#include "printing/text/unicode_nfc.h"

#include <uninorm.h>
#include <unistr.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace printing {

namespace {

// Every character below the combining diacritical marks is its own NFC and
// combines with nothing before it, so such text needs no normalisation.
constexpr char32_t FirstUncertain = 0x300;

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

}  // namespace

std::u32string NfcText(std::u32string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char32_t c) { return c < FirstUncertain; }))
    return std::u32string(text);
  std::size_t length = 0;
  std::unique_ptr<std::uint32_t, FreeDeleter> result(
      u32_normalize(UNINORM_NFC, reinterpret_cast<const std::uint32_t*>(text.data()), text.size(),
                    nullptr, &length));
  // Only memory can fail here; the text then stays as given, and a
  // decomposed letter is reported by the converter after this.
  if (!result) return std::u32string(text);
  return std::u32string(reinterpret_cast<const char32_t*>(result.get()), length);
}

std::optional<std::string> NfcUtf8(std::string_view utf8) {
  if (std::all_of(utf8.begin(), utf8.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return std::string(utf8);
  // The library decodes without checking, so the check comes first.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
  if (u8_check(bytes, utf8.size()) != nullptr) return std::nullopt;
  std::size_t length = 0;
  std::unique_ptr<std::uint8_t, FreeDeleter> result(
      u8_normalize(UNINORM_NFC, bytes, utf8.size(), nullptr, &length));
  if (!result) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(result.get()), length);
}

}  // namespace printing
