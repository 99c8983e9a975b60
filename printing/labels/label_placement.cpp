#include "printing/labels/label_placement.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "printing/pages/paper_drawing.h"
#include "printing/stream/draft_font.h"

namespace printing {
namespace {

constexpr double MillimetresPerInch = 25.4;
constexpr double MaxOffsetMm = 50;
constexpr double MinScalePercent = 50, MaxScalePercent = 200;

// Two numbers "A,B" (or one, for both when `one` allows it).
bool ParsePair(std::string_view text, bool one, double& a, double& b) {
  const auto number = [](std::string_view t, double& v) {
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    const auto [at, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return !t.empty() && ec == std::errc() && at == t.data() + t.size() && std::isfinite(v);
  };
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) {
    if (!one || !number(text, a)) return false;
    b = a;
    return true;
  }
  return number(text.substr(0, comma), a) && number(text.substr(comma + 1), b);
}

}  // namespace

InkBox JobInk(const CutJob& job) {
  InkUnits box;
  if (job.labels.empty()) {
    // A measured job keeps no labels, only where they ink.
    box = job.ink;
  }
  std::vector<bool> used(job.distinct.size());
  for (int id : job.labels)
    if (id != BlankLabel) used[static_cast<std::size_t>(id)] = true;
  std::vector<bool> dotsUsed(job.dotSets.size()), textUsed(job.texts.size());
  for (std::size_t id = 0; id < used.size(); ++id) {
    if (!used[id]) continue;
    const LabelParts p = job.distinct[id];
    if (p.dots != NoPart) dotsUsed[static_cast<std::size_t>(p.dots)] = true;
    if (p.text != NoPart) textUsed[static_cast<std::size_t>(p.text)] = true;
  }
  for (std::size_t s = 0; s < job.dotSets.size(); ++s) {
    if (!dotsUsed[s] || job.dotSets[s].empty()) continue;
    const DotBounds b = job.dotSets[s].Bounds();
    box.Add(b.left, b.top);
    box.Add(b.right, b.bottom);
  }
  // A character's ink, from one drawing of it at the corner: blanks have none.
  std::unordered_map<std::int64_t, InkUnits> glyphInk;
  for (std::size_t t = 0; t < job.texts.size(); ++t) {
    if (!textUsed[t]) continue;
    for (const LabelGlyph& g : job.texts[t]) {
      const std::int64_t key = (std::int64_t{g.width} << 8) | g.code;
      auto [at, added] = glyphInk.try_emplace(key);
      if (added)
        for (const Position& p : GlyphDots({{0, 0}, g.width, g.code})) at->second.Add(p.x, p.y);
      if (at->second.empty) continue;
      box.Add(g.x + at->second.left, g.y + at->second.top);
      box.Add(g.x + at->second.right, g.y + at->second.bottom);
    }
  }
  InkBox ink;
  if (box.empty) return ink;
  // A dot is struck one needle across and down from where it is placed.
  ink.empty = false;
  ink.left = static_cast<double>(box.left) / UnitsPerInchX;
  ink.top = static_cast<double>(box.top) / UnitsPerInchY;
  ink.right = static_cast<double>(box.right) / UnitsPerInchX + DotDiameterInches;
  ink.bottom = static_cast<double>(box.bottom) / UnitsPerInchY + DotDiameterInches;
  return ink;
}

ContentFit FitInk(const InkBox& ink, const LabelLayout& l, bool fill) {
  ContentFit fit;
  if (ink.empty) return fit;
  const double inkWidth = ink.right - ink.left, inkHeight = ink.bottom - ink.top;
  // A label no larger than its margins takes the content on its whole face.
  const double m =
      l.labelWidth > 2 * l.labelMargin && l.labelHeight > 2 * l.labelMargin ? l.labelMargin : 0;
  // The room for the ink: its size and its centre on the label.
  double roomWidth = l.labelWidth - 2 * m, roomHeight = l.labelHeight - 2 * m;
  double centreX = l.labelWidth / 2, centreY = l.labelHeight / 2;
  const double k = inkWidth / inkHeight;
  if (l.shape == LabelShape::Round || l.shape == LabelShape::Ellipse) {
    // The corners of a box of proportions k on the ellipse of half axes a, b.
    const double a = roomWidth / 2, b = roomHeight / 2;
    const double half = 1 / std::sqrt((k / a) * (k / a) + (1 / b) * (1 / b));
    roomWidth = 2 * k * half;
    roomHeight = 2 * half;
  } else if (l.shape == LabelShape::Cd) {
    // Above the hole, its top corners on the outer edge:
    // (k h / 2)^2 + (r + h)^2 = R^2.
    const double outer = std::min(roomWidth, roomHeight) / 2;
    const double hole = std::min(l.holeRadius + m, outer);
    const double qa = k * k / 4 + 1, qb = 2 * hole, qc = hole * hole - outer * outer;
    const double h = (-qb + std::sqrt(std::max(0.0, qb * qb - 4 * qa * qc))) / (2 * qa);
    roomHeight = h;
    roomWidth = k * h;
    centreY = l.labelHeight / 2 - hole - h / 2;
  }
  double scale = std::min(roomWidth / inkWidth, roomHeight / inkHeight);
  if (!fill) scale = std::min(scale, 1.0);
  if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
  fit.scale = scale;
  fit.x = centreX - (ink.left + inkWidth / 2) * scale;
  fit.y = centreY - (ink.top + inkHeight / 2) * scale;
  return fit;
}

ContentFit FitContent(double contentWidth, double contentHeight, double labelWidth,
                      double labelHeight, double labelMargin) {
  ContentFit fit;
  if (contentWidth > labelWidth || contentHeight > labelHeight) {
    // A label no larger than its margins takes the content on its whole
    // face: a scale of 0 would leave it blank (and cairo in an error).
    const double margin =
        labelWidth > 2 * labelMargin && labelHeight > 2 * labelMargin ? labelMargin : 0;
    const double across = (labelWidth - 2 * margin) / contentWidth;
    const double down = (labelHeight - 2 * margin) / contentHeight;
    fit.scale = std::min(across, down);
  }
  // Kept at the label's margin where there is room for it, nearer the edge
  // where there is not, so the content keeps its place on the label.
  fit.x = std::clamp((labelWidth - contentWidth * fit.scale) / 2, 0.0, labelMargin);
  fit.y = std::clamp((labelHeight - contentHeight * fit.scale) / 2, 0.0, labelMargin);
  return fit;
}

bool ParseOffset(std::string_view text, PageAdjust& adjust, std::string& error) {
  double x = 0, y = 0;
  if (!ParsePair(text, false, x, y) || std::abs(x) > MaxOffsetMm || std::abs(y) > MaxOffsetMm) {
    error = "the offset takes X,Y in millimetres, each from -50 to 50";
    return false;
  }
  adjust.offsetX = x / MillimetresPerInch;
  adjust.offsetY = y / MillimetresPerInch;
  return true;
}

bool ParseScale(std::string_view text, PageAdjust& adjust, std::string& error) {
  double x = 0, y = 0;
  if (!ParsePair(text, true, x, y) || x < MinScalePercent || x > MaxScalePercent ||
      y < MinScalePercent || y > MaxScalePercent) {
    error = "the scale takes SX,SY in per cent, each from 50 to 200";
    return false;
  }
  adjust.scaleX = x / 100;
  adjust.scaleY = y / 100;
  return true;
}

}  // namespace printing
