// The media names CUPS hands a filter, read as page sizes.
#include "tools/cups_filter/page_size_names.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using cups_filter::DefaultPageSizeOfPpd;
using cups_filter::PageSizeForName;

constexpr double InchesPerMm = 1 / 25.4;
constexpr double Pt = 1 / 72.0;

struct SizeCase {
  const char* name;
  double width, height;  // inches; 0 for no size
};

TEST(PageSizeForName, ReadsEveryKindOfNameAsGiven) {
  const SizeCase cases[] = {
      // PWG self-describing, in inches and millimetres; portrait stays portrait.
      {"oe_30252-address_1.125x3.5in", 1.125, 3.5},
      {"om_dk1201_90x29mm", 90 * InchesPerMm, 29 * InchesPerMm},
      {"na_letter_8.5x11in", 8.5, 11},
      {"iso_a4_210x297mm", 210 * InchesPerMm, 297 * InchesPerMm},
      {"oe_multi_part_name_4x1in", 4, 1},
      {"jis_b5_182x257mm", 182 * InchesPerMm, 257 * InchesPerMm},
      // wNNNhNNN in points.
      {"w81h252", 81 * Pt, 252 * Pt},
      {"w153h72", 153 * Pt, 1},
      {"w81.5h252", 81.5 * Pt, 252 * Pt},
      // Custom sizes: points, or the unit given.
      {"Custom.81x252", 81 * Pt, 252 * Pt},
      {"Custom.2x3in", 2, 3},
      {"Custom.90x29mm", 90 * InchesPerMm, 29 * InchesPerMm},
      {"Custom.9x2.9cm", 90 * InchesPerMm, 29 * InchesPerMm},
      {"custom.72x72pt", 1, 1},
      // Common names, in any case, and a PPD's borderless variant.
      {"Letter", 8.5, 11},
      {"letter", 8.5, 11},
      {"A4", 210 * InchesPerMm, 297 * InchesPerMm},
      {"a4", 210 * InchesPerMm, 297 * InchesPerMm},
      {"Legal", 8.5, 14},
      {"Letter.Fullbleed", 8.5, 11},
      {" A4\n", 210 * InchesPerMm, 297 * InchesPerMm},
  };
  for (const SizeCase& c : cases) {
    const auto size = PageSizeForName(c.name);
    ASSERT_TRUE(size) << c.name;
    EXPECT_NEAR(size->widthInches, c.width, 1e-9) << c.name;
    EXPECT_NEAR(size->heightInches, c.height, 1e-9) << c.name;
  }
}

TEST(PageSizeForName, RefusesNamesWithoutAUsableSize) {
  const char* const names[] = {
      "", "Tray1", "Plain", "Auto", "30252_Address",
      // Sizes that are not positive, or no page at all.
      "w0h0", "Custom.0x252", "Custom.-81x252", "na_huge_500x3in", "w81h", "wxh252",
      // Malformed dimensions and units.
      "om_dk1201_90x29", "oe_x_1.125x3.5ft", "oe_x_1.125by3.5in", "Custom.2x3furlongs", "Custom.",
      "w81h252x", "oe_30252_1.125x3.5inch", "Letterhead", "A44",
      // A PWG name has a class, a name and a size.
      "_30252_1.125x3.5in", "oe_1.125x3.5in"};
  for (const char* name : names) EXPECT_FALSE(PageSizeForName(name)) << '"' << name << '"';
}

TEST(DefaultPageSizeOfPpd, UsesThePaperDimensionOfTheDefault) {
  // The default comes after the dimensions, and its dimension is not what
  // its name alone would say, so only the dimension can give 80 x 250.
  std::istringstream ppd(
      "*PPD-Adobe: \"4.3\"\n"
      "*PaperDimension Letter/Letter: \"612 792\"\n"
      "*PaperDimension w81h252/30252 Address: \"80 250\"\r\n"
      "*DefaultPageSize: w81h252\n");
  const auto size = DefaultPageSizeOfPpd(ppd);
  ASSERT_TRUE(size);
  EXPECT_NEAR(size->widthInches, 80 * Pt, 1e-9);
  EXPECT_NEAR(size->heightInches, 250 * Pt, 1e-9);
}

TEST(DefaultPageSizeOfPpd, FallsBackOnTheNameAndOtherwiseGivesNothing) {
  struct PpdCase {
    const char* text;
    double width, height;  // 0: no size
  } const cases[] = {
      {"*DefaultPageSize: A4\n", 210 * InchesPerMm, 297 * InchesPerMm},
      {"*DefaultPageSize: w81h252\n*PaperDimension w81h252: \"bad\"\n", 81 * Pt, 252 * Pt},
      {"*DefaultPageSize: Odd\n*PaperDimension Odd/Odd size: \"144 72\"\n", 2, 1},
      {"*DefaultPageSize: Odd\n", 0, 0},
      {"*PaperDimension Letter/Letter: \"612 792\"\n", 0, 0},
      {"", 0, 0},
  };
  for (const PpdCase& c : cases) {
    std::istringstream ppd(c.text);
    const auto size = DefaultPageSizeOfPpd(ppd);
    if (c.width == 0) {
      EXPECT_FALSE(size) << c.text;
      continue;
    }
    ASSERT_TRUE(size) << c.text;
    EXPECT_NEAR(size->widthInches, c.width, 1e-9) << c.text;
    EXPECT_NEAR(size->heightInches, c.height, 1e-9) << c.text;
  }
}

}  // namespace
