// A printer stream cut into labels, planned on a layout and rendered to a
// PDF or a PNG in memory, as tessivo-preview and the CUPS filter do. The
// first bytes choose the layout (a stock, the continuous paper or a page
// size a print queue could give), the pitch, the first label and the
// output; the rest is the stream.
// Invariants: the cut keeps every dot of the stream once, each in the label
// its top falls in, in the order first struck; the job has as many labels
// as the paper is long (up to the limit, past which it is refused); the
// plan puts label k in cell first + k - 1, pages in order, as many pages
// as the cells need; each cell lies inside its page, every mark inside the
// content, on a stock every label's ink inside its label (at its own size,
// the content inside its cell); content is never scaled up, nor away to
// nothing; the PDF has the planned pages at the planned sizes, the PNG the
// planned pixels.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz_support.h"
#include "printing/labels/label_cut.h"
#include "printing/labels/label_render.h"
#include "printing/labels/label_stocks.h"
#include "printing/stream/draft_font.h"
#include "printing/stream/printer_stream.h"

namespace {

using fuzzing::Check;
using namespace printing;

constexpr std::size_t HeaderBytes = 6;
// Jobs up to the fuzzer's longest input (-max_len of scripts/fuzz): a job
// whose cost grows with its bytes rather than its labels must show as a run
// over the time or memory limit.
constexpr std::size_t MaxStreamBytes = 1024 * 1024;
// Drawing is by far the slowest step: jobs beyond these are cut and
// planned only, so a run stays within milliseconds.
constexpr std::size_t MaxRenderedLabels = 40;
constexpr std::size_t MaxRenderedPages = 6;
constexpr double Slack = 1e-6;  // inches

// Page sizes a print queue gives, in points: a DYMO label portrait and
// landscape, Letter, A4, 4 x 6 in, the largest roll side and the smallest
// page that is not a roll, a label smaller than its margins, and the
// largest page the filter takes.
constexpr std::array<std::array<double, 2>, 9> PageSizesPt = {{{81, 252},
                                                               {252, 81},
                                                               {612, 792},
                                                               {595.28, 841.89},
                                                               {288, 432},
                                                               {180, 500},
                                                               {181, 181},
                                                               {6, 30},
                                                               {14400, 14400}}};

constexpr std::array<double, 8> Pitches = {1, 1.125, 0.5, 1.0 / 6, 2, 1.0 / 216, 11, 100};

LabelLayout ChooseLayout(std::uint8_t which, std::uint8_t w, std::uint8_t h) {
  const std::span<const LabelStock> stocks = Stocks();
  std::size_t i = which % (stocks.size() + 1 + PageSizesPt.size() + 1);
  if (i < stocks.size()) return LayoutForStock(stocks[i]);
  i -= stocks.size();
  if (i == 0) return ContinuousPaper();
  if (i - 1 < PageSizesPt.size())
    return LayoutForPage(PageSizesPt[i - 1][0], PageSizesPt[i - 1][1]);
  // Any page up to about 14 inches a side, in steps of 4 points.
  return LayoutForPage(1 + 4.0 * w, 1 + 4.0 * h);
}

double ChoosePitch(std::uint8_t b) {
  if (b < Pitches.size()) return Pitches[b];
  return b / 32.0;
}

int ChooseFirstLabel(std::uint8_t b) {
  // Mostly a cell of a sheet; now and then one no layout has.
  if (b & 0x80) return static_cast<int>(b & 0x7F) - 8;
  return 1 + b % 32;
}

double Inches(std::int64_t units, std::int64_t perInch) {
  return static_cast<double>(units) / static_cast<double>(perInch);
}

// Every dot of the stream once, by the label its top falls in, in label
// units, in the order first struck (the order a label's dots are drawn in).
std::map<std::int64_t, std::vector<std::pair<std::int64_t, std::int64_t>>> DotsByLabel(
    const Printout& out, std::int64_t pitch, std::int64_t limit) {
  std::map<std::int64_t, std::vector<std::pair<std::int64_t, std::int64_t>>> by;
  std::set<std::pair<std::int64_t, std::int64_t>> seen;
  for (const Position& d : out.dots) {
    if (d.y / pitch < limit && seen.insert({d.x, d.y}).second)
      by[d.y / pitch].push_back({d.x, d.y % pitch});
  }
  return by;
}

void CheckCut(const CutJob& job, const Printout& out, double pitchInches) {
  Check(job.pitch >= 1 &&
            job.pitch == std::max<std::int64_t>(1, std::llround(pitchInches * UnitsPerInchY)),
        "the pitch is not the one asked for, in feeds");
  const std::int64_t length = std::max<std::int64_t>(out.paperLength, 1);
  const std::int64_t labels = (length + job.pitch - 1) / job.pitch;
  const std::int64_t limit = MaxJobLabels(job.bytes);
  Check(static_cast<std::int64_t>(job.labels.size()) == std::min(labels, limit) &&
            job.tooLong == (labels > limit),
        "the job has not as many labels as its paper is long, up to the limit");
  std::vector<LabelMarks> marks(job.distinct.size());
  for (std::size_t id = 0; id < job.distinct.size(); ++id) {
    marks[id] = MarksOf(job, static_cast<int>(id));
    Check(!marks[id].dots.empty() || !marks[id].glyphs.empty(), "a kept label without marks");
    for (const LabelDot& d : marks[id].dots) {
      Check(d.y >= 0 && d.y < job.pitch, "a dot outside its label's pitch");
      Check(d.x + UnitsPerInchX / 72 <= job.right, "a dot past the job's right edge");
    }
    for (const LabelGlyph& g : marks[id].glyphs) {
      Check(g.y >= 0 && g.y < job.pitch, "a character outside its label's pitch");
      Check(g.x + g.width <= job.right, "a character past the job's right edge");
    }
  }
  std::map<std::int64_t, std::vector<std::pair<std::int64_t, std::int64_t>>> cut;
  std::size_t glyphs = 0;
  for (std::size_t k = 0; k < job.labels.size(); ++k) {
    const int id = job.labels[k];
    if (id == BlankLabel) continue;
    Check(id >= 0 && static_cast<std::size_t>(id) < job.distinct.size(),
          "a label that is no distinct label");
    const LabelMarks& m = marks[static_cast<std::size_t>(id)];
    auto& dots = cut[static_cast<std::int64_t>(k)];
    for (const LabelDot& d : m.dots) dots.push_back({d.x, d.y});
    glyphs += m.glyphs.size();
  }
  std::erase_if(cut, [](const auto& entry) { return entry.second.empty(); });
  Check(cut == DotsByLabel(out, job.pitch, limit),
        "the labels do not hold the stream's dots, each once, in the order first struck");
  // A character struck again in the same place, at the same width, is one.
  std::set<std::tuple<std::int64_t, std::int64_t, std::int64_t, int>> kept;
  for (const Glyph& g : out.glyphs) {
    if (g.at.y / job.pitch < limit) kept.insert({g.at.x, g.at.y, g.width, g.code});
  }
  Check(glyphs == kept.size(), "the labels do not hold every character of the stream, each once");
}

// How far below a label's top and right of its left edge its ink reaches.
struct Reach {
  double right = 0, bottom = 0;
};

Reach InkReach(const LabelMarks& marks) {
  std::int64_t right = 0, bottom = 0;
  for (const LabelDot& d : marks.dots) {
    right = std::max<std::int64_t>(right, d.x + UnitsPerInchX / 72);
    bottom = std::max<std::int64_t>(bottom, d.y + NeedlePitchY);
  }
  for (const LabelGlyph& g : marks.glyphs) {
    right = std::max<std::int64_t>(right, g.x + g.width);
    for (const Position& p : GlyphDots({{g.x, g.y}, g.width, g.code}))
      bottom = std::max<std::int64_t>(bottom, p.y + NeedlePitchY);
  }
  return {Inches(right, UnitsPerInchX), Inches(bottom, UnitsPerInchY)};
}

// Where a label's ink lies, inches from its top left corner: each dot one
// needle round, a character's dots as the draft font strikes them.
struct Ink {
  double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
  bool empty = true;
  void Add(std::int64_t x, std::int64_t y) {
    empty = false;
    left = std::min(left, Inches(x, UnitsPerInchX));
    top = std::min(top, Inches(y, UnitsPerInchY));
    right = std::max(right, Inches(x + UnitsPerInchX / 72, UnitsPerInchX));
    bottom = std::max(bottom, Inches(y + NeedlePitchY, UnitsPerInchY));
  }
};

Ink InkOf(const LabelMarks& marks) {
  Ink ink;
  for (const LabelDot& d : marks.dots) ink.Add(d.x, d.y);
  for (const LabelGlyph& g : marks.glyphs)
    for (const Position& p : GlyphDots({{g.x, g.y}, g.width, g.code})) ink.Add(p.x, p.y);
  return ink;
}

void CheckPlan(const JobPlan& plan, const CutJob& job, const RenderOptions& options) {
  const LabelLayout& l = plan.layout;
  const std::size_t count = job.labels.size();
  const int cells = l.columns * l.rows;
  Check(cells >= 1, "a layout without cells");
  Check(plan.places.size() == count, "not one place for each label");
  const std::size_t used = static_cast<std::size_t>(options.firstLabel - 1) + count;
  const std::size_t perPage = static_cast<std::size_t>(cells);
  Check(plan.pages.size() == std::max<std::size_t>(1, (used + perPage - 1) / perPage),
        "not as many pages as the labels need");
  Check(plan.fit.scale >= 0 && plan.fit.scale <= 1, "content scaled up, or by a negative scale");
  Check(plan.fit.scale > 0, "content scaled away to nothing");
  const bool paper = l.kind == LayoutKind::Paper;
  const double cellW = l.quarterTurn ? l.labelHeight : l.labelWidth;
  const double cellH = l.quarterTurn ? l.labelWidth : l.labelHeight;
  if (l.kind == LayoutKind::OwnSize) {
    Check(plan.fit.x >= 0 && plan.fit.y >= 0 &&
              plan.fit.x + plan.contentWidth * plan.fit.scale <= l.labelWidth + Slack &&
              plan.fit.y + plan.contentHeight * plan.fit.scale <= l.labelHeight + Slack,
          "the content does not fit inside its label");
  }
  std::vector<Reach> reach(job.distinct.size());
  for (std::size_t id = 0; id < job.distinct.size(); ++id) {
    reach[id] = InkReach(MarksOf(job, static_cast<int>(id)));
    Check(reach[id].right <= plan.contentWidth + Slack,
          "a label's ink reaches past its content's width");
    if (!paper)
      Check(reach[id].bottom <= plan.contentHeight + Slack,
            "a label's ink reaches below its content");
    const Ink ink = InkOf(MarksOf(job, static_cast<int>(id)));
    if (l.kind == LayoutKind::Stock && !ink.empty) {
      const auto x = [&](double v) { return plan.fit.x + v * plan.fit.scale; };
      const auto y = [&](double v) { return plan.fit.y + v * plan.fit.scale; };
      Check(x(ink.left) >= -Slack && y(ink.top) >= -Slack && x(ink.right) <= l.labelWidth + Slack &&
                y(ink.bottom) <= l.labelHeight + Slack,
            "a label's ink does not lie on its label");
    }
  }
  for (std::size_t k = 0; k < count; ++k) {
    const LabelPlace& at = plan.places[k];
    const std::size_t i = static_cast<std::size_t>(options.firstLabel - 1) + k;
    Check(at.page == static_cast<int>(i / perPage), "a label on another page than its cell's");
    const PageSize page = plan.pages[static_cast<std::size_t>(at.page)];
    Check(at.x >= -Slack && at.y >= -Slack, "a label above or left of its page");
    if (paper) {
      // The continuous paper: whole pitches a page, but the last page is
      // only as long as the job fed, so there the label's ink must fit.
      // (A mark running across a page break is cut there, as by the
      // perforation of the paper.)
      const bool last = static_cast<std::size_t>(at.page) + 1 == plan.pages.size();
      const int id = job.labels[k];
      const double ink = id == BlankLabel ? 0 : reach[static_cast<std::size_t>(id)].bottom;
      Check(at.y + (last ? ink : l.labelHeight) <= page.heightInches + Slack,
            "a label below the end of its page");
      Check(at.x + l.labelWidth <= page.widthInches + Slack, "a label wider than the paper");
    } else {
      Check(at.x + cellW <= page.widthInches + Slack && at.y + cellH <= page.heightInches + Slack,
            "a label's cell reaches past its page");
    }
  }
}

std::vector<double> NumbersAfter(const std::string& text, const std::string& key,
                                 std::size_t& from) {
  std::vector<double> numbers;
  const std::size_t at = text.find(key, from);
  if (at == std::string::npos) return numbers;
  std::istringstream in(text.substr(at + key.size(), 80));
  double v = 0;
  for (int i = 0; i < 4 && in >> v; ++i) numbers.push_back(v);
  from = at + key.size();
  return numbers;
}

void CheckPdf(const std::string& pdf, const JobPlan& plan) {
  Check(pdf.starts_with("%PDF-"), "the PDF does not start as one");
  std::size_t from = 0;
  std::size_t pages = 0;
  // cairo writes each page object ("/Type /Page % N") with its own
  // MediaBox, in page order.
  while (true) {
    const std::size_t page = pdf.find("/Type /Page %", from);
    if (page == std::string::npos) break;
    from = page + 1;
    const std::vector<double> box = NumbersAfter(pdf, "/MediaBox [", from);
    Check(box.size() == 4 && pages < plan.pages.size(), "a PDF page beyond the plan");
    const PageSize want = plan.pages[pages];
    Check(std::abs(box[2] - want.widthInches * 72) < 0.01 &&
              std::abs(box[3] - want.heightInches * 72) < 0.01,
          "a PDF page not of its planned size");
    ++pages;
  }
  Check(pages == plan.pages.size(), "the PDF has not the planned pages");
}

std::uint32_t BigEndian(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

void CheckPng(const std::string& png, const JobPlan& plan, double ppi) {
  Check(png.size() > 24 && png.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 &&
            png.compare(12, 4, "IHDR") == 0,
        "the PNG does not start as one");
  const PageSize page = plan.pages.front();
  const auto side = [&](double inches) { return std::max(1.0, std::ceil(inches * ppi - 1e-6)); };
  Check(
      BigEndian(png, 16) == side(page.widthInches) && BigEndian(png, 20) == side(page.heightInches),
      "the PNG is not the page's size in pixels");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::array<std::uint8_t, HeaderBytes> header{};
  std::copy_n(data, std::min(size, HeaderBytes), header.begin());
  const std::span<const std::uint8_t> stream =
      std::span(data, size)
          .subspan(std::min(size, HeaderBytes))
          .first(std::min(size - std::min(size, HeaderBytes), MaxStreamBytes));

  const LabelLayout layout = ChooseLayout(header[0], header[1], header[2]);
  RenderOptions options;
  options.pitchInches = ChoosePitch(header[3]);
  options.firstLabel = ChooseFirstLabel(header[4]);
  const bool png = (header[5] & 1) != 0;
  options.proof = (header[5] & 2) != 0;
  // Few pixels an inch: the drawing code runs whole at little cost.
  const bool large = layout.page.widthInches * layout.page.heightInches > 150;
  options.pixelsPerInch = (header[5] & 4) != 0 && !large ? 24 : 6;

  const Printout out = InterpretStream(stream);
  const CutJob job = CutLabels(stream, options.pitchInches);
  CheckCut(job, out, options.pitchInches);

  JobPlan plan;
  std::string error;
  if (!PlanJob(layout, job, options, plan, error)) {
    Check(!error.empty(), "a plan refused without a reason");
    Check(options.firstLabel != 1 || job.tooLong, "a plan refused for a first label of 1");
    return 0;
  }
  CheckPlan(plan, job, options);
  if (job.labels.size() > MaxRenderedLabels || plan.pages.size() > MaxRenderedPages) return 0;

  std::ostringstream rendered;
  RenderReport report;
  const bool ok = RenderLabels(stream, layout, png ? OutputFormat::Png : OutputFormat::Pdf,
                               rendered, error, options, &report);
  Check(report.pages == static_cast<int>(plan.pages.size()) &&
            report.labels == static_cast<int>(job.labels.size()) && report.scale == plan.fit.scale,
        "the renderer's report differs from the plan");
  if (png && plan.pages.size() > 1) {
    Check(!ok && !error.empty(), "a PNG stream of more than one page");
    return 0;
  }
  Check(ok, "a planned job that does not render");
  if (png)
    CheckPng(rendered.str(), plan, options.pixelsPerInch);
  else
    CheckPdf(rendered.str(), plan);
  return 0;
}
