// A printer job drawn label by label on a layout (a stock, a page size or
// the continuous paper), as a multi-page PDF or as PNG images. Shared by
// tessivo-preview and the CUPS filter.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "printing/labels/label_cut.h"
#include "printing/labels/label_fonts.h"
#include "printing/labels/label_placement.h"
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
  bool fill = false;     // scale the content up to fill the label, not only down
  bool outline = false;  // draw each label's edge in black, as a guide to cut or check by
  PageAdjust adjust;     // the printer's calibration, for every label of the page
  int copies = 1;        // the job's labels this many times over, one copy after another
  // A job that inks nothing (no dot, no character but blanks) is refused
  // before anything is written: a blank label would still cost a label.
  bool refuseBlank = false;
  // Told after each page is written: the labels drawn so far and the job's.
  std::function<void(std::int64_t drawn, std::int64_t labels)> progress;
};

enum class RenderFailure {
  None,
  BadJob,    // the job or the options cannot be drawn: nothing is written
  Output,    // the drawing cannot be written
  NoMemory,  // the drawing needs more memory than there is
};

struct RenderReport {
  StreamSummary stream;  // the interpreter's warnings and whether the job is cut off
  std::int64_t labels = 0;
  std::int64_t pages = 0;
  std::uint64_t inked = 0;  // dots and characters other than blanks, once measured
  double scale = 1;         // of each label's content on the stock
  RenderFailure failure = RenderFailure::None;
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
  PageAdjust adjust;
  bool outline = false;
  PageCells cells;         // which page and cell each label takes
  double paperLength = 0;  // on the continuous paper, inches the job feeds
  // Filled by PlanJob only (PlanLayout leaves them empty, for a job of any
  // length): every page, and one place per label of the job.
  std::vector<PageSize> pages;
  std::vector<LabelPlace> places;
};

// Where each label of a cut (or measured) job goes. Its content is the
// job's label: at least 3 inches across (the picture and 30 text columns),
// wider if a mark reaches further, and one pitch down, taller if a mark
// runs on further; on a stock its ink is centred on the label (see FitInk).
// Fails with `error` set when the first label does not name a cell of the
// sheet, or when the job is longer than MaxJobLabels.
bool PlanLayout(const LabelLayout& layout, const CutJob& cut, const RenderOptions& options,
                JobPlan& plan, std::string& error);
// The place of label `k`, and the size of page `page`, of a plan.
LabelPlace PlaceOf(const JobPlan& plan, std::int64_t k);
PageSize PageOf(const JobPlan& plan, std::int64_t page);
// PlanLayout with every page and place listed.
bool PlanJob(const LabelLayout& layout, const CutJob& cut, const RenderOptions& options,
             JobPlan& plan, std::string& error);

// The whole job, every page, to `out`: one PDF document, or one PNG image
// (a PNG stream holds one page; a job of more pages fails with `error`).
// The job is read twice, measured and then cut and drawn a page at a time,
// each page written as it is done: a job of any length costs the same
// memory. A failure is told in `report->failure` as well as `error`.
bool RenderLabels(JobSource& stream, const LabelLayout& layout, OutputFormat format,
                  std::ostream& out, std::string& error, const RenderOptions& options = {},
                  RenderReport* report = nullptr);
bool RenderLabels(std::span<const std::uint8_t> stream, const LabelLayout& layout,
                  OutputFormat format, std::ostream& out, std::string& error,
                  const RenderOptions& options = {}, RenderReport* report = nullptr);

// Grows the stack now by what drawing a job takes at most. Under a limit of
// address space (ulimit -v) the heap can take all there is, and a stack
// that must grow after that ends the program with a fault instead of the
// message that the memory ran out. Called once at the start of main.
void ReserveStack();

// Keeps memory the drawing frees for its next use instead of giving it back
// to the system at once: cairo takes and frees a few megabytes for each
// stroke of dots it rasterizes, and memory given back is faulted in again a
// page at a time at the next stroke (twice the time of a PNG of dense
// graphics). Called once at the start of main of a program that draws PNG
// images.
void KeepDrawingMemory();

// The file names of a PNG job of `pages` pages: `out` itself for one page,
// otherwise NAME-1.png, NAME-2.png... beside it (the number padded to the
// width of the last, so the names sort in page order).
std::vector<std::filesystem::path> PageFiles(const std::filesystem::path& out, int pages);
std::filesystem::path PageFile(const std::filesystem::path& out, std::int64_t page,
                               std::int64_t pages);

// As RenderLabels, to a file: a PDF, or a PNG a page named by PageFiles.
bool RenderLabelsToFile(JobSource& stream, const LabelLayout& layout, OutputFormat format,
                        const std::filesystem::path& out, std::string& error,
                        const RenderOptions& options = {}, RenderReport* report = nullptr);
bool RenderLabelsToFile(std::span<const std::uint8_t> stream, const LabelLayout& layout,
                        OutputFormat format, const std::filesystem::path& out, std::string& error,
                        const RenderOptions& options = {}, RenderReport* report = nullptr);

}  // namespace printing
