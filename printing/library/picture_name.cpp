#include "printing/library/picture_name.h"

#include "printing/library/picture_record.h"
#include "printing/text/cp437_text.h"
#include "printing/text/unicode_nfc.h"

namespace printing {
namespace {

// The letters of code page 437 that have a capital in it.
unsigned char UpperCp437(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  switch (c) {
    case 0x87:
      return 0x80;  // c cedilla
    case 0x81:
      return 0x9A;  // u diaeresis
    case 0x82:
      return 0x90;  // e acute
    case 0x84:
      return 0x8E;  // a diaeresis
    case 0x86:
      return 0x8F;  // a ring
    case 0x91:
      return 0x92;  // ae
    case 0x94:
      return 0x99;  // o diaeresis
    case 0xA4:
      return 0xA5;  // n tilde
    case 0xE5:
      return 0xE4;  // sigma
    case 0xED:
      return 0xE8;  // phi
    default:
      return c;
  }
}

// The UTF-8 character that starts at `at`, for a message.
std::string CharacterAt(std::string_view text, std::size_t at) {
  std::size_t end = at + 1;
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  return std::string(text.substr(at, end - at));
}

}  // namespace

std::optional<PictureName> MakePictureName(std::string_view typed, std::string& error) {
  // A letter typed as a base and a combining mark is the one letter code
  // page 437 has.
  const auto nfc = NfcUtf8(typed);
  if (!nfc) {
    error = "the name is not valid UTF-8 text";
    return std::nullopt;
  }
  const std::string_view utf8 = *nfc;
  std::size_t failedAt = 0;
  const auto cp437 = ConvertText("CP437", "UTF-8", utf8, failedAt);
  if (!cp437) {
    const std::string ch = CharacterAt(utf8, failedAt);
    std::size_t ignored = 0;
    if (ConvertText("UTF-32LE", "UTF-8", ch, ignored))
      error = "\"" + ch + "\" is not in code page 437, the characters a picture name can hold";
    else
      error = "the name is not valid UTF-8 text";
    return std::nullopt;
  }
  PictureName name;
  for (char c : *cp437) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      error = "a picture name cannot hold control characters";
      return std::nullopt;
    }
    name.bytes += static_cast<char>(UpperCp437(b));
  }
  if (name.bytes.find_first_not_of(' ') == std::string::npos) {
    error = "the picture name is empty";
    return std::nullopt;
  }
  if (name.bytes.size() > PictureNameSize) {
    name.bytes.resize(PictureNameSize);
    name.cut = true;
  }
  name.bytes.resize(PictureNameSize, ' ');
  return name;
}

std::string NameForDisplay(std::string_view stored) {
  std::string text(stored);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  for (char& c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '?';
  }
  std::size_t failedAt = 0;
  // Every byte from 0x20 up has a character, so this does not fail.
  return ConvertText("UTF-8", "CP437", text, failedAt).value_or(text);
}

}  // namespace printing
