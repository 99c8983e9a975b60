/*
 * Checks that NfcText and NfcUtf8 bring text to Unicode's composed form, NFC, and that NfcUtf8
 * gives nullopt for malformed bytes.
 */
#include "printing/text/unicode_nfc.h"

#include <gtest/gtest.h>

#include <string>

namespace printing {
namespace {

struct NfcCase {
  const char* what;
  std::u32string in;
  std::u32string expected;
};

TEST(UnicodeNfc, ComposesWhatHasAComposedForm) {
  // Marks are sorted by combining class before composing, so U+0323 (220) goes ahead of U+0307
  // (230). Composition goes in steps: a with U+0323 is U+1EA1, and that with U+0302 is U+1EAD.
  const NfcCase cases[] = {
      {"u and combining diaeresis", U"Mu\u0308ller", U"M\u00FCller"},
      {"capital, at the end of the text", U"BERGSTRA\u00DFE A\u0308", U"BERGSTRA\u00DFE \u00C4"},
      {"two marks given in the wrong order", U"q\u0307\u0323", U"q\u0323\u0307"},
      {"marks of which one composes", U"a\u0323\u0302", U"\u1EAD"},
      {"angstrom sign, a singleton", U"\u212B", U"\u00C5"},
      {"no composed form: kept decomposed", U"x\u0302", U"x\u0302"},
      {"hangul syllable from its jamo", U"\u1100\u1161", U"\uAC00"},
      {"already composed Latin-1", U"Fran\u00E7ois G\u00F6rz", U"Fran\u00E7ois G\u00F6rz"},
      {"empty", U"", U""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NfcText(c.in), c.expected);
  }
}

TEST(UnicodeNfc, Utf8ComposesAndRefusesWhatIsNoUtf8) {
  EXPECT_EQ(NfcUtf8("Mu\xCC\x88ller"), "M\xC3\xBCller");
  EXPECT_EQ(NfcUtf8("Main Street 1"), "Main Street 1");
  // 0xF1 would open a four-byte character, but the o after it is no continuation byte.
  EXPECT_EQ(NfcUtf8("Ca\xF1on"), std::nullopt);  // Windows-1252, not UTF-8
  EXPECT_EQ(NfcUtf8("e\xCC"), std::nullopt);     // ends inside a character
}

}  // namespace
}  // namespace printing
