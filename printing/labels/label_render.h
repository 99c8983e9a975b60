// A printer job drawn label by label on a layout (a stock, a page size or
// the continuous paper), as a multi-page PDF or as PNG images. Shared by
// tessivo-preview and the CUPS filter.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "printing/labels/label_cut.h"
#include "printing/labels/label_fonts.h"
#include "printing/labels/label_stocks.h"
#include "printing/pages/page_output.h"
#include "printing/stream/printer_stream.h"

namespace printing {

struct RenderOptions {
  double pitchInches = DefaultPitch;  // the paper one label takes in the job
  int firstLabel = 1;                 // the cell of a sheet the first label goes in, from 1
  // The preview's look: tinted paper, ink, each label's outline (the pitch
  // lines on the continuous paper). Otherwise black on white and nothing else.
  bool proof = false;
  double pixelsPerInch = DefaultPixelsPerInch;  // of a PNG
  Charset charset = Charset::Cp437;             // the printer's character table
  TextStyle text = TextStyle::Draft;            // how the printed characters are drawn
};

struct RenderReport {
  StreamSummary stream;  // the interpreter's warnings and whether the job is cut off
  int labels = 0;
  int distinctLabels = 0;
  int pages = 0;
  double scale = 1;  // of each label's content on the stock
};

// Where the labels of a job go, worked out before anything is drawn.
struct LabelPlace {
  int page = 0;         // from 0
  double x = 0, y = 0;  // top left corner of the label's cell on the page, inches
};

struct JobPlan {
  LabelLayout layout;                          // with the job's own label size filled in
  double contentWidth = 0, contentHeight = 0;  // one label of the job, inches
  ContentFit fit;
  std::vector<PageSize> pages;
  std::vector<LabelPlace> places;  // one per label of the job
};

// Where each label of a cut job goes. Its content is the job's label: at
// least 3 inches across (the picture and 30 text columns), wider if a mark
// reaches further, and one pitch down, taller if a mark runs on further.
// Fails with `error` set when the first label does not name a cell of the
// sheet, or when the job is cut off at MaxJobLabels.
bool PlanJob(const LabelLayout& layout, const CutJob& cut, const RenderOptions& options,
             JobPlan& plan, std::string& error);

// The whole job, every page, to `out`: one PDF document, or one PNG image
// (a PNG stream holds one page; a job of more pages fails with `error`).
bool RenderLabels(std::span<const std::uint8_t> stream, const LabelLayout& layout,
                  OutputFormat format, std::ostream& out, std::string& error,
                  const RenderOptions& options = {}, RenderReport* report = nullptr);

// The file names of a PNG job of `pages` pages: `out` itself for one page,
// otherwise NAME-1.png, NAME-2.png... beside it (the number padded to the
// width of the last, so the names sort in page order).
std::vector<std::filesystem::path> PageFiles(const std::filesystem::path& out, int pages);

// As RenderLabels, to a file: a PDF, or a PNG a page named by PageFiles.
bool RenderLabelsToFile(std::span<const std::uint8_t> stream, const LabelLayout& layout,
                        OutputFormat format, const std::filesystem::path& out, std::string& error,
                        const RenderOptions& options = {}, RenderReport* report = nullptr);

}  // namespace printing
