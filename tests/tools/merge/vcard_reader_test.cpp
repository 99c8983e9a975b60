// vCards as phones and address books write them: folded lines, escapes,
// quoted-printable text in its character set, the address chosen, and
// where a broken file breaks.
#include "tools/merge/vcard_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace merge {
namespace {

// Feeds vCard bytes through the text decoder and the reader and compares the cards, or the error
// and its place, with what each case expects. ReadCards does this for every test: it puts the
// bytes in a temporary file, calls Next until it stops giving cards, and returns them in a Read.
// Its error stays empty unless the reader stopped on one.
struct Read {
  std::vector<Vcard> cards;
  std::string error;
  Position errorAt;
};

Read ReadCards(const std::string& bytes) {
  std::FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  // Rewinding also flushes the buffered bytes; the decoder is given the bare descriptor and would
  // otherwise find neither the text nor its start.
  std::rewind(f);
  std::string error;
  auto decoder = TextDecoder::Open(fileno(f), "", error);
  EXPECT_TRUE(decoder) << error;
  VcardReader reader(*decoder);
  Read r;
  // One card object serves each call of Next, so a copy is stored before the next call.
  Vcard card;
  VcardReader::Status s;
  while ((s = reader.Next(card)) == VcardReader::Status::Card) r.cards.push_back(card);
  if (s == VcardReader::Status::Error) {
    r.error = reader.error();
    r.errorAt = reader.errorAt();
  }
  std::fclose(f);
  return r;
}

// An empty expected text means that the field must be empty, not that it goes unchecked.
struct CardCase {
  const char* what;
  std::string bytes;
  std::u32string given, family, fullName, company, street, city, postalCode;
};

TEST(VcardReader, ReadsTheNameCompanyAndChosenAddressOfEachVersion) {
  // Unfolding drops the line end and one blank: the two blanks before Smith leave one, while the
  // lone tab before St leaves none, hence 1 MainSt. N gives the family name first, and of ORG only
  // the first part is kept. With several addresses the preferred one wins, or else the home
  // address, even when listed second.
  const CardCase cases[] = {
      {"3.0: folded lines and escaped commas and semicolons",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;Ann;;;\r\nFN:Ann\r\n  Smith\r\nORG:Smith\\, Jones\\; "
       "Co.;Sales\r\nADR;TYPE=WORK:;;1 Main\r\n\tSt;Springfield;IL;62701;USA\r\nEND:VCARD\r\n",
       U"Ann", U"Smith", U"Ann Smith", U"Smith, Jones; Co.", U"1 MainSt", U"Springfield", U"62701"},
      {"4.0: PREF=1 wins over the home address; a quoted label with a colon",
       "BEGIN:VCARD\nVERSION:4.0\nFN:Zoë\nADR;TYPE=home:;;5 Elm St;Salem;MA;01970;\n"
       "ADR;TYPE=work;PREF=1;LABEL=\"9 Work Rd\\nBoston: MA\":;;9 Work Rd;Boston;MA;02101;\n"
       "END:VCARD\n",
       U"", U"", U"Zoë", U"", U"9 Work Rd", U"Boston", U"02101"},
      {"2.1: the home address, quoted-printable Latin-1 with a soft line break",
       "BEGIN:VCARD\nVERSION:2.1\nN;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:M=FCller;J=FC=\n"
       "rgen\nADR;WORK:;;Am Wehr 2;Koeln;;50667\nADR;HOME;ENCODING=QUOTED-PRINTABLE;"
       "CHARSET=ISO-8859-1:;;Hauptstra=DFe 5;M=FCnchen;;80331\nEND:VCARD\n",
       U"Jürgen", U"Müller", U"", U"", U"Hauptstraße 5", U"München", U"80331"},
      {"2.1: a bare QUOTED-PRINTABLE and UTF-8; lower-case names",
       "begin:vcard\nversion:2.1\nfn;quoted-printable;charset=utf-8:Ren=C3=A9\nadr:;;1 rue "
       "Haute;Lyon;;69001\nend:vcard\n",
       U"", U"", U"René", U"", U"1 rue Haute", U"Lyon", U"69001"},
  };
  for (const CardCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Read r = ReadCards(c.bytes);
    EXPECT_EQ(r.error, "");
    ASSERT_EQ(r.cards.size(), 1u);
    const Vcard& card = r.cards[0];
    EXPECT_EQ(card.given.text, c.given);
    EXPECT_EQ(card.family.text, c.family);
    EXPECT_EQ(card.fullName.text, c.fullName);
    EXPECT_EQ(card.company.text, c.company);
    const VcardAddress* a = card.Chosen();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->street.text, c.street);
    EXPECT_EQ(a->city.text, c.city);
    EXPECT_EQ(a->postalCode.text, c.postalCode);
  }
}

TEST(VcardReader, SeveralCardsEachWithTheLineItBeginsOn) {
  const Read r = ReadCards(
      "\xEF\xBB\xBF"
      "BEGIN:VCARD\nVERSION:3.0\nFN:A\nEND:VCARD\n\nBEGIN:VCARD\nVERSION:3.0\nFN:B\n"
      "PHOTO;ENCODING=b;TYPE=JPEG:" +
      std::string(100000, 'Q') + "\nADR:;;x;y;;;\nEND:VCARD\n");
  EXPECT_EQ(r.error, "");
  ASSERT_EQ(r.cards.size(), 2u);
  EXPECT_EQ(r.cards[0].line, 1);
  EXPECT_EQ(r.cards[0].Chosen(), nullptr);
  EXPECT_EQ(r.cards[1].line, 6);
  EXPECT_EQ(r.cards[1].fullName.text, U"B");
  ASSERT_NE(r.cards[1].Chosen(), nullptr);
  EXPECT_EQ(r.cards[1].Chosen()->city.text, U"y");
}

TEST(VcardReader, BrokenCardsAreRefusedWithTheirPlace) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string error;
    int line;
  };
  const Case cases[] = {
      {"no END", "BEGIN:VCARD\nVERSION:3.0\nFN:A\nEND:VCARD\nBEGIN:VCARD\nFN:B\n",
       "the vCard that begins here has no END:VCARD", 5},
      {"quoted-printable that is not its character set",
       "BEGIN:VCARD\nVERSION:2.1\nFN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Ren=E9\nEND:VCARD\n",
       "the quoted-printable text of FN is not UTF-8 text, the character set it names", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Read r = ReadCards(c.bytes);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.errorAt.line, c.line);
  }
}

}  // namespace
}  // namespace merge
