#include "tools/cups_filter/filter.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "printing/cli/command_line.h"
#include "printing/labels/label_render.h"
#include "printing/labels/label_stocks.h"
#include "printing/stream/printer_stream.h"
#include "tools/cups_filter/cups_messages.h"
#include "tools/cups_filter/job_options.h"
#include "tools/cups_filter/page_size_names.h"
#include "tools/cups_filter/text_options.h"

namespace cups_filter {

namespace {

constexpr const char* ProgramName = "tessivotopdf";
constexpr const char* UsageText = "Usage: tessivotopdf job-id user title copies options [file]";
constexpr const char* VersionText = "tessivotopdf " TESSIVO_VERSION;
constexpr double PointsPerInch = 72;
constexpr const char* HelpText =
    "The CUPS filter that prints a Tessivo job (Epson 9-pin label graphics) as PDF\n"
    "label pages: the job from FILE, or from standard input when no FILE is given,\n"
    "the PDF on standard output, messages for CUPS on standard error.\n"
    "\n"
    "The label stock is the job option tessivo-stock=NAME; without it, the page\n"
    "size of the job (the options media or PageSize) or else the default of the\n"
    "queue's PPD (the environment variable PPD): a page whose shorter side is at\n"
    "most 2.5 inches is a roll label, Letter is avery-5160, A4 avery-l7160, and\n"
    "other pages get the labels one under another.\n"
    "\n"
    "The text is drawn in the printer's draft dots on its IBM PC table (code page\n"
    "437); tessivo-charset=epson draws the Epson table, which repeats the lower\n"
    "half above 127, and tessivo-text=outline draws the text in an outline font.\n"
    "\n"
    "Stocks: ";
constexpr const char* HelpEnd =
    "Exit status: 0 converted, 1 the job cannot be converted, 2 bad command line.\n";
// What CUPS itself takes when nothing names a size.
constexpr printing::PageSize LetterPage{8.5, 11};

// --help and --version: their text, or a message when it cannot be written
// (a full disk, a closed output), as in the other programs.
int Answer(const std::string& text, std::ostream& out, std::ostream& err) {
  errno = 0;
  out << text;
  out.flush();
  if (out) return exit_code::Converted;
  err << ProgramName << ": cannot write to standard output"
      << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) << "\n";
  return exit_code::Failed;
}

std::optional<std::vector<std::uint8_t>> ReadAll(std::istream& in) {
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Whether a job strikes anything at all: Tessivo sends only its two line
// spacing commands when the picture is not in the library, and a blank
// label would still cost a label, or a sheet.
class MarkCounter final : public printing::MarkSink {
 public:
  void Dot(printing::Position) override { ++marks; }
  void Character(const printing::Glyph& glyph) override {
    if (glyph.code != ' ') ++marks;
  }
  std::size_t marks = 0;
};

std::string Inches(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

std::string StockNames() {
  std::string names;
  for (const printing::LabelStock& stock : printing::Stocks()) {
    if (!names.empty()) names += ", ";
    names += stock.name;
  }
  return names;
}

// The stock named in the job, or the one the job's page size stands for.
std::optional<printing::LabelLayout> ChooseLayout(const StockRequest& request,
                                                  const FilterEnvironment& environment,
                                                  Messages& messages) {
  if (!request.stock.empty()) {
    const printing::LabelStock* stock = printing::FindStock(request.stock);
    if (stock == nullptr) {
      messages.Error("unknown label stock " + Quoted(request.stock) +
                     " (tessivo-stock); the stocks are " + StockNames());
      return std::nullopt;
    }
    messages.Info("the job's tessivo-stock: " + Quoted(request.stock));
    return printing::LayoutForStock(*stock);
  }
  for (const std::string& name : request.unknownSizes)
    messages.Warning("the page size " + Quoted(name) + " is not one this filter knows");

  std::optional<printing::PageSize> page = request.pageSize;
  std::string from = page ? "the job's page size " + Quoted(request.pageSizeName) : "";
  if (!page && environment.ppd) {
    std::ifstream ppd(*environment.ppd);
    if (!ppd) {
      messages.Warning("cannot read the PPD file " + Quoted(*environment.ppd));
    } else if ((page = DefaultPageSizeOfPpd(ppd))) {
      from = "the printer's default page size";
    }
  }
  if (!page) {
    messages.Warning("no page size in the job or the printer's PPD; taking Letter");
    page = LetterPage;
    from = "Letter";
  }
  printing::LabelLayout layout = printing::LayoutForPage(page->widthInches * PointsPerInch,
                                                         page->heightInches * PointsPerInch);
  messages.Info("page " + Inches(page->widthInches) + " x " + Inches(page->heightInches) +
                " in from " + from + ": " + layout.name +
                (layout.quarterTurn ? ", each label turned a quarter to read along the page" : ""));
  return layout;
}

}  // namespace

int RunFilter(std::span<const std::string> args, const FilterEnvironment& environment,
              std::istream& in, std::ostream& out, std::ostream& err) {
  Messages messages{err};
  // One word that starts with a dash can only be typed by hand: CUPS gives
  // five or six.
  if (args.size() == 1 && args[0].starts_with('-')) {
    bool help = false, version = false;
    static constexpr option LongOptions[] = {{"help", no_argument, nullptr, 'h'},
                                             {"version", no_argument, nullptr, 'V'},
                                             {nullptr, 0, nullptr, 0}};
    const printing::cli::Parsed parsed = printing::cli::Parse(
        {.program = ProgramName, .shortOptions = "hV", .longOptions = LongOptions}, args,
        [&](int c, const char*) -> printing::cli::Verdict {
          (c == 'h' ? help : version) = true;
          return {};
        });
    if (!parsed.error.empty()) {
      err << printing::cli::UsageError(ProgramName, parsed.error);
      return exit_code::Usage;
    }
    if (help) {
      return Answer(std::string(UsageText) + "\n\n" + HelpText + StockNames() + ".\n\n" + HelpEnd,
                    out, err);
    }
    if (version) return Answer(std::string(VersionText) + "\n", out, err);
  }
  if (args.size() != 5 && args.size() != 6) {
    err << printing::cli::UsageError(
        ProgramName, "expected 5 or 6 arguments (job-id user title copies options [file]), got " +
                         std::to_string(args.size()));
    return exit_code::Usage;
  }
  std::optional<std::vector<std::uint8_t>> job;
  if (args.size() == 6) {
    std::ifstream file(args[5], std::ios::binary);
    if (!file) {
      messages.Error("cannot open the job file " + Quoted(args[5]));
      return exit_code::Failed;
    }
    job = ReadAll(file);
  } else {
    job = ReadAll(in);
  }
  if (!job) {
    messages.Error("cannot read the job");
    return exit_code::Failed;
  }
  if (job->empty()) {
    messages.Error("the job is empty");
    return exit_code::Failed;
  }

  const TextRequest text = ReadTextOptions(args[4]);
  if (!text.badOption.empty()) {
    messages.Error(text.badOption + (text.badOption == "tessivo-charset"
                                         ? " takes cp437 or epson"
                                         : " takes draft or outline"));
    return exit_code::Failed;
  }
  const StockRequest request = ReadJobOptions(args[4]);
  const std::optional<printing::LabelLayout> layout = ChooseLayout(request, environment, messages);
  if (!layout) return exit_code::Failed;

  MarkCounter counter;
  const printing::StreamSummary stream = printing::InterpretStream(*job, counter);
  for (const printing::Warning& w : stream.warnings)
    messages.Warning("offset " + std::to_string(w.offset) + ": " + w.text);
  if (stream.cutOff) messages.Warning("the job is cut off; printed up to where it ends");
  if (counter.marks == 0) {
    messages.Error("the job prints nothing: no dots and no text");
    return exit_code::Failed;
  }

  std::string error;
  printing::RenderReport report;
  printing::RenderOptions options;
  options.charset = text.charset;
  options.text = text.text;
  if (!printing::RenderLabels(*job, *layout, printing::OutputFormat::Pdf, out, error, options,
                              &report)) {
    messages.Error(error);
    return exit_code::Failed;
  }
  out.flush();
  if (!out) {
    messages.Error("the PDF could not be written");
    return exit_code::Failed;
  }
  std::string done = std::to_string(report.labels) + (report.labels == 1 ? " label" : " labels") +
                     " on " + std::to_string(report.pages) +
                     (report.pages == 1 ? " page" : " pages");
  if (report.scale < 1)
    done += ", scaled to " + std::to_string(std::lround(report.scale * 100)) + "% to fit the label";
  messages.Info(done);
  return exit_code::Converted;
}

}  // namespace cups_filter
