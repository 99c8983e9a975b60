#include "printing/text/cp437_text.h"

#include <cerrno>
#include <vector>

namespace printing {

namespace {

// iconv_open's value for failure, an integer cast to a pointer by its definition.
const iconv_t NoConversion = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
// Enough for every letter a list could hold; a file of every character
// there is gets looked up again instead of filling memory.
constexpr std::size_t MaxRemembered = 4096;

}  // namespace

IconvConversion::IconvConversion(const char* to, const char* from) : cd_(iconv_open(to, from)) {}

IconvConversion::~IconvConversion() {
  if (ok()) iconv_close(cd_);
}

IconvConversion::IconvConversion(IconvConversion&& other) noexcept : cd_(other.cd_) {
  other.cd_ = NoConversion;
}

IconvConversion& IconvConversion::operator=(IconvConversion&& other) noexcept {
  if (this != &other) {
    if (ok()) iconv_close(cd_);
    cd_ = other.cd_;
    other.cd_ = NoConversion;
  }
  return *this;
}

bool IconvConversion::ok() const { return cd_ != NoConversion; }

std::optional<std::string> IconvConversion::Convert(std::string_view in, std::size_t& failedAt) {
  // A failure part way leaves the descriptor inside a character.
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  std::vector<char> source(in.begin(), in.end());  // iconv takes char**
  char* inPtr = source.data();
  std::size_t inLeft = source.size();
  char buffer[256];
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t done = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    // E2BIG only asks for room, which the next round has; no progress at all
    // would be a character longer than the buffer.
    if (done == static_cast<std::size_t>(-1) && (errno != E2BIG || outPtr == buffer)) {
      failedAt = static_cast<std::size_t>(inPtr - source.data());
      return std::nullopt;
    }
  }
  return out;
}

std::optional<std::string> ConvertText(const char* to, const char* from, std::string_view in,
                                       std::size_t& failedAt) {
  IconvConversion conversion(to, from);
  if (!conversion.ok()) {
    failedAt = 0;
    return std::nullopt;
  }
  return conversion.Convert(in, failedAt);
}

std::unique_ptr<Cp437Converter> Cp437Converter::Open(bool transliterate, std::string& error) {
  IconvConversion exact("CP437", "UTF-32LE");
  if (!exact.ok()) {
    error = "this system's iconv has no code page 437";
    return nullptr;
  }
  IconvConversion utf8("UTF-8", "UTF-32LE");
  if (!utf8.ok()) {
    error = "this system's iconv has no UTF-8";
    return nullptr;
  }
  std::optional<IconvConversion> near;
  Locale locale;
  if (transliterate) {
    near.emplace("CP437//TRANSLIT", "UTF-32LE");
    if (!near->ok()) near.reset();
    // iconv transliterates by the tables of the thread's locale; the C
    // locale has almost none, C.UTF-8 decomposes accented letters (ř gives r),
    // and the result is then the same for every user.
    locale.reset(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr)));
    if (!locale) locale.reset(newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr)));
  }
  return std::unique_ptr<Cp437Converter>(
      new Cp437Converter(std::move(exact), std::move(near), std::move(utf8), std::move(locale)));
}

std::optional<std::string> Cp437Converter::Character(IconvConversion& conversion, char32_t c) {
  const char in[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                      static_cast<char>((c >> 16) & 0xFF), static_cast<char>((c >> 24) & 0xFF)};
  std::size_t failedAt = 0;
  return conversion.Convert(std::string_view(in, sizeof in), failedAt);
}

std::string Cp437Converter::Utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) c = '?';
    if (const auto bytes = Character(utf8_, c)) out += *bytes;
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
  std::optional<std::string> bytes = Character(exact_, c);
  if (!bytes && near_) {
    const locale_t previous = locale_ ? uselocale(locale_.get()) : nullptr;
    bytes = Character(*near_, c);
    if (previous) uselocale(previous);
    // iconv's "?" for a character it has no letters for is no near letter.
    if (bytes == "?") bytes.reset();
  }
  if (bytes) {
    entry.found = true;
    entry.bytes = std::move(*bytes);
  }
  if (seen_.size() < MaxRemembered) seen_.emplace(c, entry);
  if (entry.found) out += entry.bytes;
  return entry.found;
}

}  // namespace printing
