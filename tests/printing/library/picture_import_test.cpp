// Images read and made into 88 x 52 dots: the file formats, the fitting and
// centring, and the ways grey becomes dots.
#include "printing/library/picture_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "support/image_fixtures.h"

namespace {

using namespace printing;
using namespace library_fixtures;

GreyImage Grey(int w, int h, std::uint8_t value) {
  return GreyImage{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h), value), {}};
}

// The rectangle the dots cover, or an empty one.
Placement DotBounds(const DotRows& dots) {
  int x0 = PictureWidth, y0 = PictureHeight, x1 = -1, y1 = -1;
  for (int y = 0; y < PictureHeight; ++y)
    for (int x = 0; x < PictureWidth; ++x)
      if (DotIn(dots, x, y)) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  if (x1 < 0) return {0, 0, 0, 0};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

int DotCount(const DotRows& dots, int xFrom, int xTo) {
  int n = 0;
  for (int y = 0; y < PictureHeight; ++y)
    for (int x = xFrom; x < xTo; ++x) n += DotIn(dots, x, y);
  return n;
}

TEST(ReadImage, EveryPngColourTypeGivesTheSameGreyWithAlphaOverWhite) {
  // Three pixels: black, white, and black at alpha 0 (white once laid over
  // paper) where the format has alpha.
  const std::uint8_t gray[] = {0, 255, 255};
  const std::uint8_t grayAlpha[] = {0, 255, 255, 255, 0, 0};
  const std::uint8_t rgb[] = {0, 0, 0, 255, 255, 255, 255, 255, 255};
  const std::uint8_t rgba[] = {0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 0};
  const std::uint16_t gray16[] = {0, 65535, 65535};
  const std::uint16_t rgba16[] = {0, 0, 0, 65535, 65535, 65535, 65535, 65535, 0, 0, 0, 0};
  const std::uint8_t indexed[] = {0, 1, 2};
  const std::uint8_t paletteRgba[] = {0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 0};
  struct Case {
    const char* what;
    Bytes png;
  } cases[] = {
      {"grey", MakePng(3, 1, PNG_FORMAT_GRAY, gray)},
      {"grey + alpha", MakePng(3, 1, PNG_FORMAT_GA, grayAlpha)},
      {"RGB", MakePng(3, 1, PNG_FORMAT_RGB, rgb)},
      {"RGBA", MakePng(3, 1, PNG_FORMAT_RGBA, rgba)},
      {"16-bit grey", MakePng(3, 1, PNG_FORMAT_LINEAR_Y, gray16)},
      {"16-bit RGBA", MakePng(3, 1, PNG_FORMAT_LINEAR_RGB_ALPHA, rgba16)},
      {"palette with transparency",
       MakePng(3, 1, PNG_FORMAT_RGBA_COLORMAP, indexed, paletteRgba, 3)},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto image = ReadImage(c.png, error);
    ASSERT_TRUE(image) << c.what << ": " << error;
    EXPECT_EQ(image->width, 3) << c.what;
    EXPECT_EQ(image->height, 1) << c.what;
    EXPECT_EQ(image->grey, (std::vector<std::uint8_t>{0, 255, 255})) << c.what;
  }
}

TEST(ReadImage, HalfTransparentAndColouredPixelsBecomeTheirGreyOverWhite) {
  const std::uint8_t rgba[] = {0, 0, 0, 128, 255, 0, 0, 255, 0, 0, 255, 255};
  std::string error;
  const auto image = ReadImage(MakePng(3, 1, PNG_FORMAT_RGBA, rgba), error);
  ASSERT_TRUE(image) << error;
  EXPECT_NEAR(image->grey[0], 127, 1);          // half black over white
  EXPECT_NEAR(image->grey[1], 0.299 * 255, 1);  // red
  EXPECT_NEAR(image->grey[2], 0.114 * 255, 1);  // blue
}

TEST(ReadImage, PlainAndRawPbmAgreeAndSkipCommentsAndRowPadding) {
  // 10 pixels a row: the raw rows are two bytes, the last 6 bits padding.
  const std::string plain = "P1\n# a comment\n10 2\n1000000001\n0 1 1 1 1 1 1 1 1 0\n";
  const Bytes raw = {'P', '4', '\n', '#',  'x',  '\n', '1',        '0',
                     ' ', '2', '\n', 0x80, 0x7F, 0x7F, 0x80 | 0x3F};
  std::string error;
  const auto a = ReadImage(Bytes(plain.begin(), plain.end()), error);
  ASSERT_TRUE(a) << error;
  const auto b = ReadImage(raw, error);
  ASSERT_TRUE(b) << error;
  std::vector<std::uint8_t> expected(20, 255);
  for (int x : {0, 9}) expected[static_cast<std::size_t>(x)] = 0;
  for (int x = 1; x <= 8; ++x) expected[static_cast<std::size_t>(10 + x)] = 0;
  EXPECT_EQ(a->grey, expected);
  EXPECT_EQ(b->grey, expected);
}

// The PNG with the last byte of its IDAT chunk's check sum changed.
Bytes BadCrc(Bytes png) {
  for (std::size_t at = 8; at + 8 <= png.size();) {
    const std::size_t length = static_cast<std::size_t>(png[at]) << 24 | png[at + 1] << 16 |
                               png[at + 2] << 8 | png[at + 3];
    if (std::memcmp(png.data() + at + 4, "IDAT", 4) == 0) {
      png[at + 8 + length + 3] ^= 0xFF;
      return png;
    }
    at += 12 + length;
  }
  throw std::runtime_error("no IDAT");
}

TEST(ReadImage, DamagedTooLargeAndOtherFilesAreRefusedWithAReason) {
  const Bytes png = GreyPng(2, 2, {0, 0, 0, 0});
  Bytes hugePng = png;  // the header says 100000 x 100000
  for (std::size_t at : {16u, 20u}) {
    hugePng[at] = 0, hugePng[at + 1] = 0x01, hugePng[at + 2] = 0x86, hugePng[at + 3] = 0xA0;
  }
  auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  struct Case {
    const char* what;
    Bytes bytes;
    const char* error;
  } cases[] = {
      {"empty", {}, "not an image this takes (PNG, JPEG, GIF, BMP, TIFF, WebP, SVG or PBM)"},
      {"a GIF cut short", text("GIF89a\x02"), "a damaged GIF image"},
      {"a PGM", text("P5\n2 2\n255\n...."), "a PGM image, not an image this takes (PNG, JPEG"},
      {"a PDF", text("%PDF-1.4\n"), "a PDF document, not an image this takes"},
      {"a PNG cut short", Slice(png, 0, png.size() - 20), "damaged PNG"},
      {"only a PNG signature", Slice(png, 0, 8), "damaged PNG"},
      {"a PNG 100000 pixels a side", hugePng, "too large"},
      // The header of a PNG whose data has a wrong check sum.
      {"a PNG with a bad CRC", BadCrc(png), "a damaged PNG image: CRC error in IDAT"},
      {"a PBM without a size", text("P1\n# only\n"), "no width and height"},
      {"a PBM of no pixels", text("P4\n0 5\n"), "no pixels"},
      {"a PBM too large", text("P4\n20000 20000\n"), "too large"},
      {"a PBM size beyond any number", text("P1 99999999999999999999 1\n"), "too large"},
      {"a raw PBM cut short", text("P4\n16 2\n\x01\x02\x03"), "ends before its last row"},
      {"a plain PBM cut short", text("P1\n3 3\n1 0 1\n0 1"), "ends before its last pixel"},
      {"a plain PBM with another digit", text("P1\n2 1\n1 2"), "not 0 or 1"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ReadImage(c.bytes, error)) << c.what;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }
}

TEST(PlaceImage, KeepsTheProportionsOnPaperAndCentres) {
  // A dot is 1/120 inch wide and 1/72 inch high: the dots are 0.733 x 0.722 inch.
  struct Case {
    int w, h;
    bool stretch;
    Placement expected;
  } cases[] = {
      {200, 50, false, {0, 19, 88, 13}},  // wide: 0.733 x 0.183 inch
      {50, 200, false, {33, 0, 22, 52}},  // tall: 0.181 x 0.722 inch
      {100, 100, false, {0, 0, 87, 52}},  // square: 0.725 inch a side
      {1, 1, false, {0, 0, 87, 52}},      // tiny: made as large as it goes
      {3, 1, false, {0, 17, 88, 18}},
      {89, 52, false, {0, 10, 88, 31}},   // square pixels, not the dots' shape
      {88, 52, false, {0, 0, 88, 52}},    // the library's own shape: dot for dot
      {264, 156, false, {0, 0, 88, 52}},  // as exported at 3 x 3 pixels a dot
      {264, 260, false, {0, 0, 88, 52}},  // as exported, 3 x 5 pixels a dot: the paper's shape
      {528, 520, false, {0, 0, 88, 52}},  // the same at --scale 2
      {50, 200, true, {0, 0, 88, 52}},    // --fit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceImage(c.w, c.h, c.stretch), c.expected)
        << c.w << " x " << c.h << (c.stretch ? " stretched" : "");
  }
}

TEST(MakePicture, AWideATallAndATinyImageLandInTheirPlaceTheRightWayUp) {
  // Wide: black top half only. Tall: black left half only. Tiny: a 2 x 2
  // checkerboard, black at the top left and bottom right.
  std::vector<std::uint8_t> wide(200 * 50, 255), tall(50 * 200, 255);
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 200; ++x) wide[static_cast<std::size_t>(y * 200 + x)] = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 25; ++x) tall[static_cast<std::size_t>(y * 50 + x)] = 0;
  const GreyImage tiny{2, 2, {0, 255, 255, 0}, {}};

  // The middle dot row of the wide one straddles black and white.
  const ImportedPicture w = MakePicture({200, 50, wide, {}}, {});
  const Placement wb = DotBounds(w.dots);
  EXPECT_EQ(wb.x, 0);
  EXPECT_EQ(wb.width, 88);
  EXPECT_EQ(wb.y, 19);
  EXPECT_TRUE(wb.height == 6 || wb.height == 7) << DotText(w.dots);
  const ImportedPicture t = MakePicture({50, 200, tall, {}}, {});
  EXPECT_EQ(DotBounds(t.dots), (Placement{33, 0, 11, 52})) << DotText(t.dots);

  const ImportedPicture c = MakePicture(tiny, {});
  ASSERT_EQ(c.placement, (Placement{0, 0, 87, 52}));
  for (int y = 0; y < PictureHeight; ++y) {
    for (int x = 0; x < PictureWidth; ++x) {
      // Cells that straddle the middle are half grey and stay empty.
      const bool left = x < 43, top = y < 26, inside = x < 87 && x != 43;
      EXPECT_EQ(DotIn(c.dots, x, y), inside && left == top) << x << "," << y << "\n"
                                                            << DotText(c.dots);
    }
  }
}

TEST(MakePicture, ThresholdOtsuAndDitherOnAGreyRamp) {
  // 88 x 52, dot for dot: column x has grey 255 * x / 87.
  GreyImage ramp{88, 52, {}, {}};
  for (int y = 0; y < 52; ++y)
    for (int x = 0; x < 88; ++x)
      ramp.grey.push_back(static_cast<std::uint8_t>(std::lround(255.0 * x / 87)));
  auto columnsWithDots = [](const DotRows& dots) {
    std::string cols;
    for (int x = 0; x < PictureWidth; ++x) {
      const int n = DotCount(dots, x, x + 1);
      cols += n == PictureHeight ? '#' : n == 0 ? '.' : '?';
    }
    return cols;
  };

  // A fixed threshold: grey 62 (column 21) is darker than 64, 64 (column 22) is not.
  const ImportedPicture fixed = MakePicture(ramp, {.threshold = 64});
  EXPECT_EQ(columnsWithDots(fixed.dots), std::string(22, '#') + std::string(66, '.'));
  EXPECT_EQ(fixed.threshold, 64);

  // Inverted, the same grey level splits the other way: every dot that was not.
  const ImportedPicture inverted = MakePicture(ramp, {.threshold = 64, .invert = true});
  EXPECT_EQ(columnsWithDots(inverted.dots), std::string(22, '.') + std::string(66, '#'));
  EXPECT_EQ(inverted.threshold, 64);

  // Otsu splits an even ramp in the middle, and says so on the image's own
  // grey whether inverted or not.
  const ImportedPicture otsu = MakePicture(ramp, {});
  EXPECT_EQ(otsu.threshold, 128);
  EXPECT_EQ(columnsWithDots(otsu.dots), std::string(44, '#') + std::string(44, '.'));
  ImportOptions invert;
  invert.invert = true;
  const ImportedPicture otsuInverted = MakePicture(ramp, invert);
  EXPECT_EQ(otsuInverted.threshold, 128);
  EXPECT_EQ(columnsWithDots(otsuInverted.dots), std::string(44, '.') + std::string(44, '#'));

  // Error diffusion: the share of dots follows the darkness, band by band.
  ImportOptions dither;
  dither.dither = true;
  const ImportedPicture dithered = MakePicture(ramp, dither);
  EXPECT_EQ(dithered.threshold, -1);
  for (int band = 0; band < 8; ++band) {
    const int from = band * 11, to = from + 11;
    double darkness = 0;
    for (int x = from; x < to; ++x) darkness += 1 - ramp.grey[static_cast<std::size_t>(x)] / 255.0;
    darkness /= 11;
    const double share = DotCount(dithered.dots, from, to) / (11.0 * PictureHeight);
    EXPECT_NEAR(share, darkness, 0.05) << "columns " << from << " to " << to - 1;
  }
  // Black stays all dots and white none.
  EXPECT_EQ(DotBounds(MakePicture(Grey(88, 52, 0), dither).dots), (Placement{0, 0, 88, 52}));
  EXPECT_EQ(DotBounds(MakePicture(Grey(88, 52, 255), dither).dots), (Placement{0, 0, 0, 0}));
}

TEST(OtsuThreshold, SplitsBetweenTheClassesAndTakesTheMiddleOfEqualSplits) {
  auto spikes = [](std::initializer_list<std::pair<int, std::uint32_t>> at) {
    std::array<std::uint32_t, 256> h{};
    for (auto [v, n] : at) h[static_cast<std::size_t>(v)] = n;
    return h;
  };
  std::array<std::uint32_t, 256> even{};
  even.fill(10);
  // Two clusters of unequal size around 30 and 180.
  std::array<std::uint32_t, 256> clusters{};
  for (int v = 20; v <= 40; ++v) clusters[static_cast<std::size_t>(v)] = 30;
  for (int v = 170; v <= 190; ++v) clusters[static_cast<std::size_t>(v)] = 5;
  struct Case {
    const char* what;
    std::array<std::uint32_t, 256> histogram;
    int low, high;  // the threshold expected, inclusive
  } cases[] = {
      {"black and white", spikes({{0, 100}, {255, 30}}), 128, 128},
      {"two greys", spikes({{40, 5}, {200, 5}}), 120, 120},
      {"one grey alone", spikes({{200, 50}}), 128, 128},
      {"an even ramp", even, 128, 128},
      {"two clusters", clusters, 41, 170},
  };
  for (const Case& c : cases) {
    const int t = OtsuThreshold(c.histogram);
    EXPECT_GE(t, c.low) << c.what;
    EXPECT_LE(t, c.high) << c.what;
  }
}

}  // namespace
