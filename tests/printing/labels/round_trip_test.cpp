// A picture record through the label program's own band encoder and back
// through the preview: what the user sees must be the picture in the file.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "printing/labels/label_bands.h"
#include "printing/library/picture_record.h"
#include "printing/stream/printer_stream.h"
#include "support/preview_fixtures.h"

namespace printing {
namespace {

using Bitmap = std::array<std::array<bool, printing::PictureWidth>, printing::PictureHeight>;

// Scattered dots, plus the corners and the rows where bands meet, where a
// transposed bit or a band off by one shows first.
printing::PictureBytes TestPicture() {
  printing::PictureBytes record{};
  std::copy(printing::PictureRecordHeader.begin(), printing::PictureRecordHeader.end(),
            record.begin());
  std::mt19937 random(7);
  for (int row = 0; row < printing::PictureHeight; ++row) {
    for (int x = 0; x < printing::PictureWidth; ++x) {
      if (random() % 3 == 0) printing::SetDot(record, x, row);
    }
  }
  for (int x = 0; x < printing::PictureWidth; ++x)
    printing::SetDot(record, x, 0);  // the top row, full
  printing::SetDot(record, printing::PictureWidth - 1, printing::PictureHeight - 1);
  return record;
}

std::vector<std::string> AddressLines() {
  std::vector<std::string> lines(printing::BandCount);
  lines[2] = "        A. N. Other";
  lines[6] = "        1 High Street";
  lines[10] = "        Anytown";
  return lines;
}

std::string LabelJob(const printing::PictureBytes& record, int labels) {
  std::string job(printing::LineSpacingLabel);
  const auto lines = AddressLines();
  for (int i = 0; i < labels; ++i) job += printing::EncodeLabel(record, lines);
  job += printing::LineSpacingNormal;
  return job;
}

// The picture the printer drew, read back from the needle strikes of the
// label whose top is at `top`: bands of four needles, the lowest four of
// the head (the fifth needle from the top down to the eighth).
Bitmap DrawnPicture(const Printout& p, std::int64_t top) {
  Bitmap drawn{};
  for (const Position& dot : p.dots) {
    if (dot.y < top || dot.y >= top + UnitsPerInchY) continue;
    const std::int64_t x = dot.x / (UnitsPerInchX / 120);
    const std::int64_t row = (dot.y - top) / NeedlePitchY - 4;
    EXPECT_EQ(dot.x % (UnitsPerInchX / 120), 0) << "a dot between columns";
    EXPECT_EQ((dot.y - top) % NeedlePitchY, 0) << "a dot between needles";
    if (x < 0 || x >= printing::PictureWidth || row < 0 || row >= printing::PictureHeight) {
      ADD_FAILURE() << "a dot outside the picture at column " << x << ", row " << row;
      continue;
    }
    drawn[static_cast<std::size_t>(row)][static_cast<std::size_t>(x)] = true;
  }
  return drawn;
}

TEST(RoundTrip, PictureRecordComesBackDotForDot) {
  const printing::PictureBytes record = TestPicture();
  const Printout p = InterpretStream(preview_test::Bytes(LabelJob(record, 1)));
  EXPECT_TRUE(p.warnings.empty());
  const Bitmap drawn = DrawnPicture(p, 0);
  for (int row = 0; row < printing::PictureHeight; ++row) {
    for (int x = 0; x < printing::PictureWidth; ++x) {
      ASSERT_EQ(drawn[static_cast<std::size_t>(row)][static_cast<std::size_t>(x)],
                printing::DotAt(record, x, row))
          << "dot " << x << " of row " << row;
    }
  }
}

TEST(RoundTrip, AddressStandsRightOfThePictureBesideBands2_6And10) {
  const Printout p = InterpretStream(preview_test::Bytes(LabelJob(TestPicture(), 1)));
  std::vector<Position> firstLetters;
  for (const Glyph& g : p.glyphs) {
    if (g.code != ' ' && (firstLetters.empty() || firstLetters.back().y != g.at.y)) {
      firstLetters.push_back(g.at);
    }
  }
  // Eight blanks at 10 per inch: 0.8 inch, clear of the 0.73 inch picture.
  const std::int64_t x = 8 * PicaCellX;
  const std::int64_t band = 4 * NeedlePitchY;
  EXPECT_EQ(firstLetters, (std::vector<Position>{{x, 2 * band}, {x, 6 * band}, {x, 10 * band}}));
}

TEST(RoundTrip, ThreeLabelsAreExactlyOneInchApart) {
  const printing::PictureBytes record = TestPicture();
  const Printout p = InterpretStream(preview_test::Bytes(LabelJob(record, 3)));
  EXPECT_EQ(p.paperLength, 3 * UnitsPerInchY);
  const Bitmap first = DrawnPicture(p, 0);
  EXPECT_EQ(DrawnPicture(p, UnitsPerInchY), first);
  EXPECT_EQ(DrawnPicture(p, 2 * UnitsPerInchY), first);
}

}  // namespace
}  // namespace printing
