// A job cut into labels at the pitch, and the layout a bare page size gets
// (what a print queue gives a filter).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "preview_fixtures.h"
#include "printing/label_bands.h"
#include "printing/label_cut.h"
#include "printing/label_stocks.h"

namespace printing {
namespace {

using preview_test::Bytes;

PictureBytes Picture(int dots) {
  PictureBytes record{};
  std::copy(PictureRecordHeader.begin(), PictureRecordHeader.end(), record.begin());
  for (int i = 0; i < dots; ++i) SetDot(record, (i * 7) % PictureWidth, (i * 5) % PictureHeight);
  return record;
}

std::string Label(const PictureBytes& record, const std::string& name) {
  std::vector<std::string> lines(BandCount);
  if (!name.empty()) lines[2] = "        " + name;
  return EncodeLabel(record, lines);
}

TEST(LabelCut, EachPitchOfPaperIsOneLabelAndARepeatIsKeptOnce) {
  const PictureBytes a = Picture(40), b = Picture(90), none{};
  const std::string A = Label(a, "A"), B = Label(b, "B"), blank = Label(none, "");
  // ESC "j" and ESC "J": an inch back, an inch on.
  const std::string back = "\x1bj" + std::string(1, static_cast<char>(kUnitsPerInchY));
  const std::string on = "\x1bJ" + std::string(1, static_cast<char>(kUnitsPerInchY));
  struct Case {
    const char* what;
    std::string stream;
    double pitch;
    std::vector<int> labels;  // each label's distinct marks, or kBlankLabel
  };
  const std::vector<Case> cases = {
      {"three labels, one repeated", A + B + A, 1, {0, 1, 0}},
      {"a blank label between", A + blank + A, 1, {0, kBlankLabel, 0}},
      // Fed back to the first label and printed on: it is no longer the
      // third's, which is what it was.
      {"paper fed back", A + B + back + back + "X\r" + on + on + A, 1, {2, 1, 0}},
      {"two inches a label", A + B + A + B, 2, {0, 0}},
      {"half an inch a label", A, 0.5, {0, 1}},
      {"nothing printed", "\r\n", 1, {kBlankLabel}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CutJob job = CutLabels(Bytes(std::string(LineSpacingLabel) + c.stream), c.pitch);
    EXPECT_EQ(job.labels, c.labels);
    EXPECT_EQ(job.pitch, static_cast<std::int64_t>(c.pitch * kUnitsPerInchY));
    int distinct = 0;
    for (int id : c.labels) distinct = std::max(distinct, id + 1);
    EXPECT_EQ(job.distinct.size(), static_cast<std::size_t>(distinct));
    // Every mark lies inside its label, from the label's top.
    for (const auto& dots : job.dotSets) {
      for (const LabelDot& d : dots) {
        EXPECT_GE(d.y, 0);
        EXPECT_LT(d.y, job.pitch);
      }
    }
  }

  // A label's marks are the printer's own, moved up by the paper above it.
  const Printout alone = InterpretStream(Bytes(std::string(LineSpacingLabel) + B));
  const CutJob job = CutLabels(Bytes(std::string(LineSpacingLabel) + A + B), 1);
  ASSERT_EQ(job.distinct.size(), 2u);
  const LabelMarks second = MarksOf(job, 1);
  ASSERT_EQ(second.dots.size(), alone.dots.size());
  for (std::size_t i = 0; i < alone.dots.size(); ++i) {
    EXPECT_EQ(second.dots[i], (LabelDot{static_cast<std::int32_t>(alone.dots[i].x),
                                        static_cast<std::int32_t>(alone.dots[i].y)}));
  }
  EXPECT_EQ(second.glyphs.size(), alone.glyphs.size());

  // Addresses under one picture: the picture is kept once, each text once.
  const CutJob list = CutLabels(
      Bytes(std::string(LineSpacingLabel) + Label(a, "A") + Label(a, "B") + Label(a, "A")), 1);
  EXPECT_EQ(list.labels, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(list.dotSets.size(), 1u);
  EXPECT_EQ(list.texts.size(), 2u);
  EXPECT_EQ(list.distinct, (std::vector<LabelParts>{{0, 0}, {0, 1}}));
}

TEST(LabelLayout, PageSizeGivesARollLabelASheetOrLabelsAtTheirOwnSize) {
  struct Case {
    double width, height;  // points, as a queue gives them
    const char* name;
    LayoutKind kind;
    bool roll, quarterTurn;
    double labelWidth, labelHeight;  // inches, as the label reads
  };
  const std::vector<Case> cases = {
      // DYMO's driver gives its labels portrait: the label turns a quarter.
      {81, 252, "dymo-30252", LayoutKind::Stock, true, true, 3.5, 1.125},
      {252, 81, "dymo-30252", LayoutKind::Stock, true, false, 3.5, 1.125},
      {72.5, 153, "dymo-30336", LayoutKind::Stock, true, true, 2.125, 1},
      {180, 72, "roll 2.5 x 1 in", LayoutKind::Stock, true, false, 2.5, 1},
      {612, 792, "avery-5160", LayoutKind::Stock, false, false, 2.625, 1},
      {595.28, 841.89, "avery-l7160", LayoutKind::Stock, false, false, 63.5 / 25.4, 38.1 / 25.4},
      {792, 612, "page 11 x 8.5 in", LayoutKind::OwnSize, false, false, 0, 0},
      {288, 432, "page 4 x 6 in", LayoutKind::OwnSize, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const LabelLayout l = LayoutForPage(c.width, c.height);
    EXPECT_EQ(l.name, c.name);
    EXPECT_EQ(l.kind, c.kind);
    EXPECT_EQ(l.roll, c.roll);
    EXPECT_EQ(l.quarterTurn, c.quarterTurn);
    EXPECT_NEAR(l.page.widthInches * 72, c.width, 1);
    EXPECT_NEAR(l.page.heightInches * 72, c.height, 1);
    if (c.kind == LayoutKind::Stock) {
      EXPECT_NEAR(l.labelWidth, c.labelWidth, 1.0 / 72);
      EXPECT_NEAR(l.labelHeight, c.labelHeight, 1.0 / 72);
    }
  }
}

}  // namespace
}  // namespace printing
