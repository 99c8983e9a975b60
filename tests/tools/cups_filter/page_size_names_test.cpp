// The media names CUPS hands a filter, and the queue's PPD, read as page
// sizes through libcups.
#include "tools/cups_filter/page_size_names.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

using cups_filter::PageSizeForName;
using cups_filter::QueuePpd;

constexpr double InchesPerMm = 1 / 25.4;
constexpr double Pt = 1 / 72.0;

struct SizeCase {
  const char* name;
  double width, height;  // inches
};

TEST(PageSizeForName, ReadsEveryKindOfNameAsGiven) {
  const SizeCase cases[] = {
      // PWG self-describing, in inches and millimetres; portrait stays portrait.
      {"oe_30252-address_1.125x3.5in", 1.125, 3.5},
      {"oe_address-label_1.125x3.5in", 1.125, 3.5},
      {"na_index-4x6_4x6in", 4, 6},
      {"om_dk1201_90x29mm", 90 * InchesPerMm, 29 * InchesPerMm},
      {"iso_a4_210x297mm", 210 * InchesPerMm, 297 * InchesPerMm},
      // wNNNhNNN in points, with the suffix of a second label of one size.
      {"w81h252", 81 * Pt, 252 * Pt},
      {"w72h154.1", 72 * Pt, 154 * Pt},
      {"w81.5h252", 81.5 * Pt, 252 * Pt},
      // PPD and legacy names, and bare sizes with a unit.
      {"A6", 105 * InchesPerMm, 148 * InchesPerMm},
      {"Letter", 8.5, 11},
      {"letter", 8.5, 11},
      {"a4", 210 * InchesPerMm, 297 * InchesPerMm},
      {"iso-a4", 210 * InchesPerMm, 297 * InchesPerMm},
      {"62x29mm", 62 * InchesPerMm, 29 * InchesPerMm},
      {"4x6", 4, 6},
      // Custom sizes: points, or the unit given.
      {"Custom.81x252", 81 * Pt, 252 * Pt},
      {"Custom.2x3in", 2, 3},
      {"custom.90x29mm", 90 * InchesPerMm, 29 * InchesPerMm},
      {"Letter.Fullbleed", 8.5, 11},
      {" A4\n", 210 * InchesPerMm, 297 * InchesPerMm},
  };
  for (const SizeCase& c : cases) {
    const auto size = PageSizeForName(c.name);
    ASSERT_TRUE(size) << c.name;
    EXPECT_NEAR(size->widthInches, c.width, 0.01 * InchesPerMm) << c.name;
    EXPECT_NEAR(size->heightInches, c.height, 0.01 * InchesPerMm) << c.name;
  }
}

TEST(PageSizeForName, RefusesNamesWithoutAUsableSize) {
  const char* const names[] = {"",
                               "Tray1",
                               "Plain",
                               "Auto",
                               "30252_Address",
                               "w0h0",
                               "Custom.0x252",
                               "na_huge_5000x3in",
                               "w81h",
                               "wxh252",
                               "Custom.",
                               "w81h252x",
                               "Letterhead"};
  for (const char* name : names) EXPECT_FALSE(PageSizeForName(name)) << '"' << name << '"';
  EXPECT_FALSE(PageSizeForName(std::string(300, 'A')));
}

// A label printer's PPD: sizes whose names say less than their dimensions,
// custom sizes, copies left to the driver, and the driver's filter.
constexpr const char* LabelPpd =
    "*PPD-Adobe: \"4.3\"\n"
    "*FormatVersion: \"4.3\"\n"
    "*FileVersion: \"1.0\"\n"
    "*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n"
    "*PCFileName: \"TEST.PPD\"\n"
    "*Manufacturer: \"Test\"\n"
    "*Product: \"(Test)\"\n"
    "*ModelName: \"Test\"\n"
    "*NickName: \"Test\"\n"
    "*ShortNickName: \"Test\"\n"
    "*PSVersion: \"(3010.000) 0\"\n"
    "*cupsManualCopies: False\n"
    "*cupsFilter: \"application/vnd.cups-raster 0 raster2dymolw\"\n"
    "*OpenUI *PageSize: PickOne\n"
    "*DefaultPageSize: w79h252\n"
    "*PageSize w79h252/30252 Address: \"<</PageSize[78.96 252]>>setpagedevice\"\n"
    "*PageSize w72h154.1/30336: \"<</PageSize[72 153.12]>>setpagedevice\"\n"
    "*CloseUI: *PageSize\n"
    "*DefaultPaperDimension: w79h252\n"
    "*PaperDimension w79h252/30252 Address: \"78.96 252.00\"\n"
    "*PaperDimension w72h154.1/30336: \"72.00 153.12\"\n"
    "*DefaultImageableArea: w79h252\n"
    "*ImageableArea w79h252/30252 Address: \"4 4 75 248\"\n"
    "*ImageableArea w72h154.1/30336: \"4 4 68 149\"\n"
    "*VariablePaperSize: True\n"
    "*MaxMediaWidth: \"288\"\n"
    "*MaxMediaHeight: \"3000\"\n"
    "*HWMargins: 0 0 0 0\n"
    "*CustomPageSize True: \"pop pop pop <</PageSize[5 -2 roll]>>setpagedevice\"\n"
    "*ParamCustomPageSize Width: 1 points 36 288\n"
    "*ParamCustomPageSize Height: 2 points 36 3000\n"
    "*ParamCustomPageSize WidthOffset: 3 points 0 0\n"
    "*ParamCustomPageSize HeightOffset: 4 points 0 0\n"
    "*ParamCustomPageSize Orientation: 5 int 0 0\n";

TEST(QueuePpd, GivesTheDriversOwnSizesDefaultAndCopies) {
  testing_support::TempDir dir;
  dir.WriteFile("label.ppd", LabelPpd);
  std::string error;
  const auto ppd = QueuePpd::Open(dir / "label.ppd", error);
  ASSERT_TRUE(ppd) << error;

  const auto fallback = ppd->Default();
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->name, "w79h252");
  EXPECT_NEAR(fallback->size.widthInches, 78.96 * Pt, 1e-6);

  // Its names give its dimensions, not what the name says.
  const auto named = ppd->Size("w72h154.1");
  ASSERT_TRUE(named);
  EXPECT_NEAR(named->size.heightInches, 153.12 * Pt, 1e-6);
  const auto custom = ppd->Size("Custom.72x200");
  ASSERT_TRUE(custom);
  EXPECT_NEAR(custom->size.heightInches, 200 * Pt, 1e-6);
  EXPECT_FALSE(ppd->Size("A4"));

  // A size of another name but the same label is the PPD's.
  const auto same = ppd->Matching({1.125, 3.5});
  ASSERT_TRUE(same);
  EXPECT_EQ(same->name, "w79h252");
  EXPECT_FALSE(ppd->Matching({3.5, 1.125}));  // the other orientation is another page
  EXPECT_FALSE(ppd->Matching({8.5, 11}));

  EXPECT_FALSE(ppd->ManualCopies());
  EXPECT_TRUE(ppd->UsesFilter("raster2dymolw"));
  EXPECT_FALSE(ppd->UsesFilter("rastertolabel"));
}

TEST(QueuePpd, SaysWhyAFileIsNoPpd) {
  testing_support::TempDir dir;
  dir.WriteFile("text.ppd", "not a PPD\n");
  std::string error;
  EXPECT_FALSE(QueuePpd::Open(dir / "text.ppd", error));
  EXPECT_NE(error.find("text.ppd"), std::string::npos) << error;
  EXPECT_FALSE(QueuePpd::Open(dir / "missing.ppd", error));
  EXPECT_NE(error.find("missing.ppd"), std::string::npos) << error;
}

}  // namespace
