/*
 * Checks how a packed picture record and 13 lines of text become the byte stream of one label.
 * EncodeBand turns four dot rows into 88 column bytes, and EncodeLabel joins the bands with the
 * text. The band tests use bytes worked out by hand, while the label tests pack a test picture for
 * the encoder and compare its stream with one that ExpectedLabel builds from the unpacked dots.
 */
#include "printing/labels/label_bands.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "expected_stream.h"

namespace app_test {
namespace {

// The input must not be longer than the record, as the copy does not check. After a shorter one
// the remaining bytes stay zero.
printing::PictureBytes ToRecord(const std::vector<std::uint8_t>& bytes) {
  printing::PictureBytes record{};
  std::copy(bytes.begin(), bytes.end(), record.begin());
  return record;
}

TEST(EncodeBand, FirstBytesOfFourRowsGiveTheDocumentedColumns) {
  // Rows 4i..4i+3 start with 80, 00, FF, 01: 0A 02 02 02 02 02 02 03.
  for (int band : {0, 5, 12}) {
    SCOPED_TRACE("band " + std::to_string(band));
    printing::PictureBytes record{};
    const std::uint8_t firstBytes[4] = {0x80, 0x00, 0xFF, 0x01};
    for (int k = 0; k < 4; ++k)
      record[4 + static_cast<std::size_t>((4 * band + k) * 11)] = firstBytes[k];
    const printing::BandBytes columns = printing::EncodeBand(record, band);
    // A column takes one bit from each of the four rows, the top row weighing 8. Column 0 reads 1,
    // 0, 1, 0 from 80, 00, FF, 01, which is 0x0A. Columns 1 to 6 are set only in FF and give 0x02,
    // and column 7 is set in FF and 01, giving 0x03.
    const std::uint8_t expected[8] = {0x0A, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x03};
    EXPECT_TRUE(std::equal(expected, expected + 8, columns.begin()));
    EXPECT_TRUE(std::all_of(columns.begin() + 8, columns.end(), [](auto c) { return c == 0; }));
  }
}

TEST(EncodeBand, OnlyTheLowerFourNeedlesEverFire) {
  printing::PictureBytes full{};
  full.fill(0xFF);  // the unused bytes too: they must not leak into a band
  printing::PictureBytes empty{};
  empty.fill(0);
  // The dot rows start at byte 4 with 11 bytes each, so the last row of band 12 ends at byte 575.
  // Bytes 0 and 576 lie outside them and must not print.
  empty[0] = 0xFF;
  empty[576] = 0xFF;
  for (int band = 0; band < printing::BandCount; ++band) {
    SCOPED_TRACE("band " + std::to_string(band));
    for (std::uint8_t c : printing::EncodeBand(full, band)) EXPECT_EQ(c, 15);
    for (std::uint8_t c : printing::EncodeBand(empty, band)) EXPECT_EQ(c, 0);
  }
}

TEST(EncodeLabel, MatchesTheStreamWorkedOutFromTheDots) {
  for (int seed : {1, 4, 9}) {
    SCOPED_TRACE("picture " + std::to_string(seed));
    const DotRows dots = TestPicture(seed);
    const std::vector<std::string> text = AddressBeside("Ann Smith", "1 Elm St", "Salem, OR");
    EXPECT_TRUE(SameStream(printing::EncodeLabel(ToRecord(PackRecord(dots)), text),
                           ExpectedLabel(dots, text)));
  }
}

TEST(EncodeLabel, LabelWithoutTextIsGraphicsAndLineEndsOnly) {
  const DotRows dots = TestPicture(2);
  const std::string stream =
      printing::EncodeLabel(ToRecord(PackRecord(dots)), std::vector<std::string>(13));
  // Each band takes 94 bytes, 88 of them columns, and the label adds 10 more: 13 * 94 + 10 = 1232.
  EXPECT_EQ(stream.size(), 13u * (4 + 88 + 2) + 5 * 2);
  EXPECT_TRUE(SameStream(stream, ExpectedLabel(dots, std::vector<std::string>(13))));
}

TEST(EncodeLabel, ControlBytesInTextGoOutAsBlanks) {
  const DotRows dots = TestPicture(3);
  std::vector<std::string> text(13);
  // The literal is split after \x7F because the C would otherwise be read as another hex digit.
  // The length 9 is given because the text ends in a zero byte, where a plain literal would stop.
  text[2] = std::string(
      "A\x1B"
      "@B\r\n\x7F"
      "C\x00",
      9);
  text[6].assign(1, '\x0C');
  std::vector<std::string> sent(13);
  // Each control byte becomes exactly one blank, so the text keeps its length and the columns
  // after it do not shift.
  sent[2] = "A @B   C ";
  sent[6].assign(1, ' ');
  EXPECT_TRUE(SameStream(printing::EncodeLabel(ToRecord(PackRecord(dots)), text),
                         ExpectedLabel(dots, sent)));
}

TEST(EncodeLabel, NationalCharactersAreSentUnchanged) {
  const DotRows dots = TestPicture(5);
  std::vector<std::string> text(13);
  // These bytes are above 0x7F. Where char is signed they are negative, so a plain "less than
  // blank" test would wrongly blank them.
  text[10] = "M\x81nchen \x9A";  // code page 437 u-umlaut and U-umlaut
  EXPECT_TRUE(SameStream(printing::EncodeLabel(ToRecord(PackRecord(dots)), text),
                         ExpectedLabel(dots, text)));
}

}  // namespace
}  // namespace app_test
