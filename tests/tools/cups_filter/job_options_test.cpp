// The filter's fifth argument, as CUPS writes it, read for the stock, the
// page size and the placement of the labels.
#include "tools/cups_filter/job_options.h"

#include <gtest/gtest.h>

namespace {

using cups_filter::ReadJobOptions;

constexpr double Pt = 1 / 72.0;

TEST(ReadJobOptions, FindsTheStockAndThePageSize) {
  struct Case {
    const char* options;
    const char* stock;
    const char* sizeName;  // "" for no size
    double width, height;
  } const cases[] = {
      // As the scheduler writes them, the stock among the job's other options.
      {"finishings=3 media=A4 number-up=1 tessivo-stock=avery-5160 PageSize=A4", "avery-5160", "A4",
       595.2756 * Pt, 841.8898 * Pt},
      {"tessivo-stock='dymo-30336'", "dymo-30336", "", 0, 0},
      {"tessivo-stock=\"brother-dk1201\" media=Letter", "brother-dk1201", "Letter", 8.5, 11},
      // PageSize is the queue's own name for the size; it wins over media.
      {"media=A4 PageSize=w81h252", "", "w81h252", 81 * Pt, 252 * Pt},
      // media may also name a tray or a type, before or after the size.
      {"media=Tray1,oe_30252-address_1.125x3.5in", "", "oe_30252-address_1.125x3.5in", 1.125, 3.5},
      {"media=Letter,Plain", "", "Letter", 8.5, 11},
      // A PageSize that names nothing known leaves media to say it.
      {"PageSize=Odd media=Custom.2x1in", "", "Custom.2x1in", 2, 1},
      // IPP's media-col, in hundredths of a millimetre.
      {"media-col={media-size={x-dimension=6200 y-dimension=2900}}", "", "media-col", 62 / 25.4,
       29 / 25.4},
      {"", "", "", 0, 0},
      {"copies=2 noCollate", "", "", 0, 0},
  };
  for (const auto& c : cases) {
    const auto request = ReadJobOptions(c.options);
    EXPECT_EQ(request.stock, c.stock) << c.options;
    EXPECT_EQ(request.pageSizeName, c.sizeName) << c.options;
    if (*c.sizeName == '\0') {
      EXPECT_FALSE(request.pageSize) << c.options;
      continue;
    }
    ASSERT_TRUE(request.pageSize) << c.options;
    EXPECT_NEAR(request.pageSize->widthInches, c.width, 4e-4) << c.options;
    EXPECT_NEAR(request.pageSize->heightInches, c.height, 4e-4) << c.options;
  }
}

TEST(ReadJobOptions, KeepsSizeNamesItCannotReadForAWarning) {
  const auto both = ReadJobOptions("PageSize=Odd media=Tray1,Plain");
  EXPECT_FALSE(both.pageSize);
  EXPECT_EQ(both.unknownSizes, (std::vector<std::string>{"Odd", "Tray1,Plain"}));

  // Once a size is found, an unreadable PageSize before it is still told.
  const auto found = ReadJobOptions("PageSize=Odd media=A4");
  EXPECT_TRUE(found.pageSize);
  EXPECT_EQ(found.unknownSizes, (std::vector<std::string>{"Odd"}));
}

TEST(ReadJobOptions, ReadsPlacementAndLeavesOutValuesItCannotUse) {
  const auto good = ReadJobOptions(
      "tessivo-fill=true tessivo-outline=yes tessivo-first-label=7 tessivo-offset=1.5,-2 "
      "tessivo-scale=101,99.5 tessivo-calibration=true");
  EXPECT_TRUE(good.problems.empty());
  EXPECT_TRUE(good.fill);
  EXPECT_TRUE(good.outline);
  EXPECT_TRUE(good.calibration);
  EXPECT_EQ(good.firstLabel, 7);
  EXPECT_NEAR(good.adjust.offsetX, 1.5 / 25.4, 1e-9);
  EXPECT_NEAR(good.adjust.offsetY, -2 / 25.4, 1e-9);
  EXPECT_NEAR(good.adjust.scaleX, 1.01, 1e-9);
  EXPECT_NEAR(good.adjust.scaleY, 0.995, 1e-9);

  const auto bad = ReadJobOptions(
      "tessivo-fill=maybe tessivo-first-label=0 tessivo-offset=1 tessivo-scale=5,5 "
      "tessivo-offset=99,0");
  EXPECT_EQ(bad.problems.size(), 4u) << testing::PrintToString(bad.problems);
  EXPECT_FALSE(bad.fill);
  EXPECT_EQ(bad.firstLabel, 1);
  EXPECT_EQ(bad.adjust.offsetX, 0);
  EXPECT_EQ(bad.adjust.scaleX, 1);
}

}  // namespace
