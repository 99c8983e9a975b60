/*
 * Escapes a string byte by byte; a literal '<' passes unchanged, so the text can't always be
 * turned back.
 */
#include "support/printable_bytes.h"

#include <cstdio>

namespace testsupport {

std::string PrintableBytes(std::string_view bytes) {
  std::string s;
  for (const char c : bytes) {
    // Without the cast, an 8-bit byte could be negative and fail the range tests.
    const auto b = static_cast<unsigned char>(c);
    if (b == 0x1B) {
      s += "<ESC>";
    } else if (b < 0x20 || b >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "<%02X>", b);
      s += buf;
    } else {
      s += c;
    }
  }
  return s;
}

}  // namespace testsupport
