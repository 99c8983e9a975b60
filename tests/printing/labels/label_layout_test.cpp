// A job cut into labels at the pitch, and the layout a bare page size gets
// (what a print queue gives a filter).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "printing/labels/label_bands.h"
#include "printing/labels/label_cut.h"
#include "printing/labels/label_render.h"
#include "printing/labels/label_stocks.h"
#include "support/preview_fixtures.h"

namespace printing {
namespace {

using preview_test::Bytes;
using namespace std::string_literals;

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

// The ink of every label lies on the label, `margin` in from its edges.
void ExpectInkInside(const JobPlan& plan, const InkBox& ink, double margin) {
  const auto at = [&](double v, double offset) { return offset + v * plan.fit.scale; };
  EXPECT_GE(at(ink.left, plan.fit.x), margin - 1e-9);
  EXPECT_GE(at(ink.top, plan.fit.y), margin - 1e-9);
  EXPECT_LE(at(ink.right, plan.fit.x), plan.layout.labelWidth - margin + 1e-9);
  EXPECT_LE(at(ink.bottom, plan.fit.y), plan.layout.labelHeight - margin + 1e-9);
}

TEST(LabelCut, EachPitchOfPaperIsOneLabelAndARepeatIsKeptOnce) {
  const PictureBytes a = Picture(40), b = Picture(90), none{};
  const std::string A = Label(a, "A"), B = Label(b, "B"), blank = Label(none, "");
  // ESC "j" and ESC "J": an inch back, an inch on.
  const std::string back = "\x1bj" + std::string(1, static_cast<char>(UnitsPerInchY));
  const std::string on = "\x1bJ" + std::string(1, static_cast<char>(UnitsPerInchY));
  struct Case {
    const char* what;
    std::string stream;
    double pitch;
    std::vector<int> labels;  // each label's distinct marks, or BlankLabel
  };
  const std::vector<Case> cases = {
      {"three labels, one repeated", A + B + A, 1, {0, 1, 0}},
      {"a blank label between", A + blank + A, 1, {0, BlankLabel, 0}},
      // Fed back to the first label and printed on: it is no longer the
      // third's, which is what it was.
      {"paper fed back", A + B + back + back + "X\r" + on + on + A, 1, {1, 0, 2}},
      {"two inches a label", A + B + A + B, 2, {0, 0}},
      {"half an inch a label", A, 0.5, {0, 1}},
      {"nothing printed", "\r\n", 1, {BlankLabel}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CutJob job = CutLabels(Bytes(std::string(LineSpacingLabel) + c.stream), c.pitch);
    EXPECT_EQ(job.labels, c.labels);
    EXPECT_EQ(job.pitch, static_cast<std::int64_t>(c.pitch * UnitsPerInchY));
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
  const std::vector<LabelDot> dots(second.dots.begin(), second.dots.end());
  ASSERT_EQ(dots.size(), alone.dots.size());
  for (std::size_t i = 0; i < alone.dots.size(); ++i) {
    EXPECT_EQ(dots[i], (LabelDot{static_cast<std::int32_t>(alone.dots[i].x),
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

// A mark that starts near the end of a label or the paper's edge and runs
// on past it is kept whole: the content (and the continuous paper) grows
// to hold it, and a stock scales it down rather than crop it.
TEST(LabelLayout, MarkRunningPastItsLabelOrThePaperEdgeIsKeptWhole) {
  struct Case {
    const char* what;
    std::string stream;
    bool paper;  // on the continuous paper, else on roll-4x1
    int bottom;  // lowest ink below the label's top, 1/216 in
    int right;   // furthest ink across, 1/720 in
  };
  const std::vector<Case> cases = {
      // The top needle at the label's last feed: its dot is 3 feeds high.
      {"dot in a label's last feed", std::string("\x1BJ\xD7\x1BK\x01\x00\x80", 8), false, 218, 10},
      // A character is 9 needle rows high.
      {"character near a label's end",
       "\x1BJ\xC8"
       "A",
       false, 227, 72},
      // 240 dpi columns up to the right margin: the last dot overhangs it.
      {"dot in the paper's last column",
       std::string("\x1B$\xDF\x01\x1B*\x03\x04\x00\x00\x00\x00\x80", 13), true, 3, 5767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CutJob job = CutLabels(Bytes(c.stream), 1);
    EXPECT_EQ(job.bottom, c.bottom);
    EXPECT_EQ(job.right, c.right);
    const LabelLayout layout = c.paper ? ContinuousPaper() : LayoutForStock(*FindStock("roll-4x1"));
    JobPlan plan;
    std::string error;
    ASSERT_TRUE(PlanJob(layout, job, {}, plan, error)) << error;
    if (c.paper) {
      EXPECT_DOUBLE_EQ(plan.pages[0].widthInches, std::max(8.0, c.right / 720.0));
      continue;
    }
    EXPECT_DOUBLE_EQ(plan.contentHeight, c.bottom / 216.0);
    const InkBox ink = JobInk(job);
    // Its ink runs past the label's end (a character's cell lower still).
    EXPECT_GT(ink.bottom, 1.0);
    EXPECT_LE(ink.bottom, c.bottom / 216.0 + 1e-9);
    ExpectInkInside(plan, ink, plan.layout.labelMargin);
  }
}

// A mark struck again where it was adds nothing: a line of text printed a
// thousand times over, or a bit image three times, is the label of one.
TEST(LabelCut, OverstruckMarksAreKeptOnce) {
  const std::string image = "\x1bK\x04\x00\x81\x42\x24\x18\r"s;
  const std::string text = "OVERSTRUCK\r";
  std::string many, three;
  for (int i = 0; i < 1000; ++i) many += text;
  for (int i = 0; i < 3; ++i) three += image;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {text, many}, {image, three}, {image + text, three + many}};
  for (const auto& [once, over] : cases) {
    const CutJob single = CutLabels(Bytes(once), 1), overstruck = CutLabels(Bytes(over), 1);
    ASSERT_EQ(overstruck.distinct.size(), 1u) << over.size() << " bytes";
    EXPECT_EQ(MarksOf(overstruck, 0), MarksOf(single, 0)) << over.size() << " bytes";
  }
}

// The stream cut whole and cut in pages of `cells` labels: `expect` sees
// the whole cut's first `cells` labels and the first page's, and neither
// cut warns. `pages` counts the pages the cut in pages handed on.
void ExpectCutsAlike(const std::vector<std::uint8_t>& bytes, std::int64_t cells,
                     const std::function<void(const CutJob&, std::span<const int>)>& expect,
                     int& pages) {
  {
    SCOPED_TRACE("cut whole");
    const CutJob whole = CutLabels(bytes, 1);
    const std::span<const int> labels(whole.labels);
    expect(whole, labels.first(std::min(labels.size(), static_cast<std::size_t>(cells))));
  }
  SCOPED_TRACE("cut in pages");
  SpanSource source(bytes);
  const CutJob measured = MeasureLabels(source, 1);
  PageCutter* cutting = nullptr;
  pages = 0;
  PageCutter cutter(measured, PageCells{0, cells, measured.labelCount},
                    [&](std::int64_t, std::span<const int> labels, FreedParts&) {
                      if (pages++ == 0) expect(cutting->job(), labels);
                      return true;
                    });
  cutting = &cutter;
  ASSERT_TRUE(source.Rewind());
  StreamSummary summary = InterpretStream(source, cutter);
  ASSERT_TRUE(cutter.Finish(summary));
  EXPECT_TRUE(summary.warnings.empty());
}

// A band of needles across the edge between two labels strikes each column
// in both, one after the other: each label is kept once, whole, however
// often the marks go back and forth, cut whole and cut in pages. (Kept at
// every turn, the labels' marks were copied a column at a time, and the
// stores held a version of each for every column.)
TEST(LabelCut, MarksGoingBackAndForthBetweenTwoLabelsKeepEachOnce) {
  constexpr int Columns = 400;
  // Four units above the edge: two needles in the first label, six below.
  const std::string stream = std::string(LineSpacingLabel) + "\x1bJ" +
                             static_cast<char>(UnitsPerInchY - 4) + "\x1b*\x03" +
                             static_cast<char>(Columns % 256) + static_cast<char>(Columns / 256) +
                             std::string(Columns, '\xFF') + "\r";
  const std::vector<std::uint8_t> bytes = Bytes(stream);
  const auto expectTwo = [](const CutJob& job, std::span<const int> labels) {
    ASSERT_EQ(labels.size(), 2u);
    ASSERT_NE(labels[0], BlankLabel);
    ASSERT_NE(labels[1], BlankLabel);
    EXPECT_EQ(MarksOf(job, labels[0]).dots.size(), 2u * Columns);
    EXPECT_EQ(MarksOf(job, labels[1]).dots.size(), 6u * Columns);
    EXPECT_EQ(job.dotSets.size(), 2u);
  };
  int pages = 0;
  ExpectCutsAlike(bytes, 2, expectTwo, pages);
  EXPECT_EQ(pages, 1);
}

// Marks that come back, round after round, to four labels of one page,
// each round striking dots new and old: a waiting label keeps its rows
// only while it is one of the last left, so most rounds find a label
// without them. Each label still holds every dot of the stream once, in
// the order first struck (the order its dots are drawn in), cut whole and
// cut in pages.
TEST(LabelCut, MarksComingBackToManyLabelsKeepEachDotOnceInTheOrderFirstStruck) {
  constexpr int Labels = 4, Rounds = 7, Columns = 700;
  std::string stream;
  std::int64_t head = 0;
  const auto feedTo = [&](std::int64_t y) {
    for (; head < y; head += std::min<std::int64_t>(255, y - head))
      stream += "\x1bJ"s + static_cast<char>(std::min<std::int64_t>(255, y - head));
    for (; head > y; head -= std::min<std::int64_t>(255, head - y))
      stream += "\x1bj"s + static_cast<char>(std::min<std::int64_t>(255, head - y));
  };
  for (int round = 0; round < Rounds; ++round) {
    for (int label = 0; label < Labels; ++label) {
      feedTo(label * UnitsPerInchY + 20 + round % 3);
      stream += "\x1b*\x03"s + static_cast<char>(Columns % 256) + static_cast<char>(Columns / 256);
      for (int c = 0; c < Columns; ++c)
        stream += static_cast<char>(round % 2 ? 0x5A ^ (c * (round + label)) : 0xFF);
      stream += "\r";
    }
  }
  const std::vector<std::uint8_t> bytes = Bytes(stream);
  // Each label's dots from the printer's own, the first of each.
  std::vector<std::vector<LabelDot>> expected(Labels);
  std::set<std::tuple<std::int64_t, std::int64_t>> seen;
  for (const Position& d : InterpretStream(bytes).dots) {
    if (!seen.insert({d.x, d.y}).second) continue;
    expected[static_cast<std::size_t>(d.y / UnitsPerInchY)].push_back(
        {static_cast<std::int32_t>(d.x), static_cast<std::int32_t>(d.y % UnitsPerInchY)});
  }
  const auto expectLabels = [&](const CutJob& job, std::span<const int> labels) {
    ASSERT_GE(labels.size(), static_cast<std::size_t>(Labels));
    for (int k = 0; k < Labels; ++k) {
      SCOPED_TRACE("label " + std::to_string(k + 1));
      ASSERT_NE(labels[static_cast<std::size_t>(k)], BlankLabel);
      const LabelDots dots = MarksOf(job, labels[static_cast<std::size_t>(k)]).dots;
      EXPECT_EQ(std::vector<LabelDot>(dots.begin(), dots.end()),
                expected[static_cast<std::size_t>(k)]);
    }
  };
  int pages = 0;
  ExpectCutsAlike(bytes, Labels, expectLabels, pages);
}

// Cut page by page: every page handed on once, in order, blank ones too,
// with the labels the whole cut has; a mark fed back onto a page already
// handed on is left out and told.
TEST(LabelCut, PagesAreHandedOnInOrderAndAMarkFedBackOntoOneIsLeftOut) {
  const PictureBytes a = Picture(40), b = Picture(90), none{};
  const std::string A = Label(a, "A"), B = Label(b, "B"), blank = Label(none, "");
  const std::string back = "\x1bj" + std::string(1, static_cast<char>(UnitsPerInchY));
  const std::string stream =
      std::string(LineSpacingLabel) + A + B + blank + blank + blank + A + back + back + "X";
  const std::vector<std::uint8_t> bytes = Bytes(stream);
  SpanSource source(bytes);
  const CutJob measured = MeasureLabels(source, 1);
  ASSERT_EQ(measured.labelCount, 6);
  // Two cells a page, the first label in the second cell of the first.
  const PageCells cells{1, 2, measured.labelCount};
  std::vector<std::pair<std::int64_t, std::vector<LabelMarks>>> pages;
  PageCutter* cutting = nullptr;
  PageCutter cutter(
      measured, cells, [&](std::int64_t page, std::span<const int> labels, FreedParts&) {
        std::vector<LabelMarks> marks;
        for (int id : labels)
          marks.push_back(id == BlankLabel ? LabelMarks{} : MarksOf(cutting->job(), id));
        pages.push_back({page, marks});
        return true;
      });
  cutting = &cutter;
  ASSERT_TRUE(source.Rewind());
  StreamSummary summary = InterpretStream(source, cutter);
  ASSERT_TRUE(cutter.Finish(summary));
  const CutJob whole =
      CutLabels(Bytes(std::string(LineSpacingLabel) + A + B + blank + blank + blank + A), 1);
  const auto marks = [&](int k) {
    return whole.labels[static_cast<std::size_t>(k)] == BlankLabel
               ? LabelMarks{}
               : MarksOf(whole, whole.labels[static_cast<std::size_t>(k)]);
  };
  ASSERT_EQ(pages.size(), 4u);
  const std::vector<std::vector<int>> expected = {{0}, {1, 2}, {3, 4}, {5}};
  for (std::size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p));
    EXPECT_EQ(pages[p].first, static_cast<std::int64_t>(p));
    ASSERT_EQ(pages[p].second.size(), expected[p].size());
    for (std::size_t i = 0; i < expected[p].size(); ++i)
      EXPECT_EQ(pages[p].second[i], marks(expected[p][i]));
  }
  const std::vector<std::string> lines = WarningLines(summary);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("label 5 is printed on after its page was drawn"), std::string::npos)
      << lines[0];
}

// A list of 40,000 different labels cut page by page: the sets kept stay
// within the cutter's budget (some thousands of these small labels),
// whatever the length of the job, as their places are taken again.
TEST(LabelCut, PagesOfDifferentLabelsKeepTheSetsOfAFewPagesOnly) {
  const PictureBytes a = Picture(40);
  std::string stream(LineSpacingLabel);
  for (int k = 0; k < 40000; ++k) stream += Label(a, "NUMBER " + std::to_string(k));
  const std::vector<std::uint8_t> bytes = Bytes(stream);
  SpanSource source(bytes);
  const CutJob measured = MeasureLabels(source, 1);
  std::size_t most = 0, pages = 0;
  PageCutter* cutting = nullptr;
  PageCutter cutter(measured, {0, 30, measured.labelCount},
                    [&](std::int64_t, std::span<const int>, FreedParts&) {
                      most = std::max(most, cutting->job().texts.size());
                      ++pages;
                      return true;
                    });
  cutting = &cutter;
  ASSERT_TRUE(source.Rewind());
  StreamSummary summary = InterpretStream(source, cutter);
  ASSERT_TRUE(cutter.Finish(summary));
  EXPECT_EQ(pages, 1334u);
  EXPECT_LT(most, 20000u);
  EXPECT_EQ(cutter.job().dotSets.size(), 1u);
}

// Two kilobytes of form feeds on a form of 255 inches, at a pitch of one
// feed, would be 110 million labels: the cut stops at the limit (100,000
// labels and one for each byte) and the plan refuses the job instead of
// drawing blank paper for hours.
TEST(LabelLayout, JobLongerThanTheLimitIsRefused) {
  const std::string stream = std::string(
                                 "\x1B"
                                 "C",
                                 2) +
                             std::string(1, '\0') + "\xFF" + std::string(2000, '\f');
  const CutJob job = CutLabels(Bytes(stream), 1.0 / 216);
  EXPECT_TRUE(job.tooLong);
  EXPECT_EQ(static_cast<std::int64_t>(job.labels.size()), MaxJobLabels(stream.size()));
  JobPlan plan;
  std::string error;
  EXPECT_FALSE(PlanJob(ContinuousPaper(), job, {}, plan, error));
  EXPECT_NE(error.find("102,004 labels"), std::string::npos) << error;
  const CutJob fits = CutLabels(Bytes(stream.substr(0, 4) + "\f\f"), 1);
  EXPECT_FALSE(fits.tooLong);
  EXPECT_EQ(fits.labels.size(), 510u);
}

// A page smaller than a label's margins (a queue may give any size): the
// content fills the label's face instead of vanishing at a scale of 0,
// which also put cairo in an error that dropped the pages after it.
TEST(LabelLayout, LabelSmallerThanItsMarginsStillTakesEveryLabelOnItsPage) {
  const PictureBytes record = Picture(200);
  const std::string stream = std::string(LineSpacingLabel) + Label(record, "ANN") +
                             Label(record, "BOB") + Label(record, "CY");
  const LabelLayout layout = LayoutForPage(6, 30);
  JobPlan plan;
  std::string error;
  ASSERT_TRUE(PlanJob(layout, CutLabels(Bytes(stream), 1), {}, plan, error)) << error;
  EXPECT_GT(plan.fit.scale, 0);
  ExpectInkInside(plan, JobInk(CutLabels(Bytes(stream), 1)), 0);
  std::ostringstream pdf;
  RenderReport report;
  ASSERT_TRUE(RenderLabels(Bytes(stream), layout, OutputFormat::Pdf, pdf, error, {}, &report))
      << error;
  EXPECT_EQ(report.pages, 3);
  const std::string text = pdf.str();
  int pages = 0;
  for (std::size_t at = text.find("/Type /Page %"); at != std::string::npos;
       at = text.find("/Type /Page %", at + 1))
    ++pages;
  EXPECT_EQ(pages, 3);
}

}  // namespace
}  // namespace printing
