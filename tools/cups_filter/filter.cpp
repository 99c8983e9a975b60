#include "tools/cups_filter/filter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <sstream>
#include <vector>

#include "printing/cli/command_line.h"
#include "printing/labels/calibration_page.h"
#include "printing/labels/label_render.h"
#include "printing/labels/label_stocks.h"
#include "printing/labels/template_folders.h"
#include "printing/stream/job_file.h"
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
    "The label stock is the job option tessivo-stock=NAME (a built-in stock or a\n"
    "gLabels template, such as avery-5160); on a label printer's queue a roll\n"
    "stock is printed on the queue's page for it. Without a stock, the page size\n"
    "of the job (PageSize, media or media-col) or else the default of the queue's\n"
    "PPD (the environment variable PPD): a page whose shorter side is at most 2.5\n"
    "inches is a roll label, Letter is avery-5160, A4 avery-l7160, and other pages\n"
    "get the labels one under another. Job options tessivo-fill, tessivo-outline,\n"
    "tessivo-first-label=N, tessivo-offset=X,Y (mm), tessivo-scale=SX,SY (per cent)\n"
    "and tessivo-calibration=true; see tessivotopdf(1).\n"
    "\n"
    "The text is drawn in the printer's draft dots on its IBM PC table (code page\n"
    "437); tessivo-charset=epson draws the Epson table, which repeats the lower\n"
    "half above 127, and tessivo-text=outline draws the text in an outline font.\n"
    "\n"
    "Built-in stocks: ";
constexpr const char* HelpEnd =
    "Exit status: 0 converted (or nothing to print), 1 the job cannot be converted,\n"
    "2 bad command line.\n";
// What CUPS itself takes when nothing names a size.
constexpr printing::PageSize LetterPage{8.5, 11};
// A sheet stock's page is the queue's when within this each way.
constexpr double SheetMatch = 2 / 25.4;
// Template file warnings shown in a job's log, the rest counted.
constexpr std::size_t ShownTemplateWarnings = 3;
// More copies than anyone prints of a label job; lp refuses more anyway.
constexpr int MaxCopies = 1000;
// Drivers that print one copy whatever the job asks, though their PPD
// leaves copies to them (cupsManualCopies False).
constexpr const char* CopylessDrivers[] = {"raster2dymolw", "raster2dymolm"};

// A job has at most this many WARNING: lines: at most three for its options
// and page size, the rest its stream's problems, one line a kind, so that a
// hostile job cannot flood the printer's log.
constexpr std::size_t MaxStreamWarnings = 17;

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

std::string Inches(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

std::string PageText(printing::PageSize page) {
  return Inches(page.widthInches) + " x " + Inches(page.heightInches) + " in";
}

std::string StockNames() {
  std::string names;
  for (const printing::LabelStock& stock : printing::Stocks()) {
    if (!names.empty()) names += ", ";
    names += stock.name;
  }
  return names;
}

bool Near(double a, double b) { return std::abs(a - b) <= SheetMatch; }

// The queue's page: the job's size, or the PPD's default.
struct QueuePage {
  std::optional<printing::PageSize> size;
  std::string from;
};

QueuePage PageOfQueue(const StockRequest& request, const QueuePpd* ppd) {
  if (request.pageSize)
    return {request.pageSize, "the job's page size " + Quoted(request.pageSizeName)};
  if (ppd) {
    if (auto size = ppd->Default()) return {size->size, "the printer's page size " + size->name};
  }
  return {};
}

printing::LabelLayout ByPageSize(const QueuePage& queue, Messages& messages) {
  printing::PageSize page = LetterPage;
  std::string from = queue.from;
  if (queue.size) {
    page = *queue.size;
  } else {
    messages.Warning("no page size in the job or the printer's PPD; taking Letter");
    from = "Letter";
  }
  printing::LabelLayout layout =
      printing::LayoutForPage(page.widthInches * PointsPerInch, page.heightInches * PointsPerInch);
  messages.Info("page " + PageText(page) + " from " + from + ": " + layout.name +
                (layout.quarterTurn ? ", each label turned a quarter to read along the page" : ""));
  return layout;
}

// The stock named in the job, on the queue's page; or the one the queue's
// page size stands for.
printing::LabelLayout ChooseLayout(const StockRequest& request, const QueuePpd* ppd,
                                   Messages& messages) {
  for (const std::string& name : request.unknownSizes)
    messages.Warning("the page size " + Quoted(name) + " is not one this filter knows");
  const QueuePage queue = PageOfQueue(request, ppd);
  if (request.stock.empty()) return ByPageSize(queue, messages);

  // The template database is read only for a name the built-in rows lack.
  printing::StockCatalog catalog;
  const printing::LabelStock* stock = printing::FindStock(request.stock);
  if (stock == nullptr) {
    catalog = printing::LoadStockCatalog();
    for (std::size_t i = 0; i < catalog.warnings.size() && i < ShownTemplateWarnings; ++i)
      messages.Warning(catalog.warnings[i]);
    if (catalog.warnings.size() > ShownTemplateWarnings)
      messages.Warning(std::to_string(catalog.warnings.size() - ShownTemplateWarnings) +
                       " more template problems; tessivo-preview --list-stocks shows them all");
    stock = printing::FindStock(catalog, request.stock);
  }
  if (stock == nullptr) {
    if (catalog.stocks.empty()) catalog = printing::BuiltInCatalog();
    const std::string nearest =
        printing::JoinedNames(printing::NearestStockNames(catalog, request.stock));
    messages.Warning("unknown label stock " + Quoted(request.stock) +
                     " (tessivo-stock); the nearest are " + nearest +
                     "; printing by the page size");
    return ByPageSize(queue, messages);
  }
  if (!queue.size) {
    messages.Info("the job's tessivo-stock: " + stock->name);
    return printing::LayoutForStock(*stock);
  }
  const printing::PageSize page = *queue.size;
  printing::LabelLayout layout;
  if (stock->kind == printing::StockKind::Roll &&
      printing::RollOnQueuePage(*stock, page.widthInches * PointsPerInch,
                                page.heightInches * PointsPerInch, layout)) {
    messages.Info(
        "the job's tessivo-stock " + stock->name + " on " + queue.from +
        (layout.quarterTurn ? ", each label turned a quarter to read along the page" : ""));
    return layout;
  }
  if (stock->kind == printing::StockKind::Sheet &&
      Near(stock->page.widthInches, page.widthInches) &&
      Near(stock->page.heightInches, page.heightInches)) {
    messages.Info("the job's tessivo-stock: " + stock->name);
    return printing::LayoutForStock(*stock);
  }
  messages.Warning("the stock " + stock->name + " (" +
                   (stock->kind == printing::StockKind::Roll ? "a roll label of " : "a sheet of ") +
                   PageText(stock->page) + ") is not what the queue prints on (" + PageText(page) +
                   " from " + queue.from + "); laid out on the queue's page");
  return ByPageSize(queue, messages);
}

// Whether this filter must make the job's copies: the PPD leaves them to
// the driver, and the driver is one that makes none.
bool FilterMakesCopies(const QueuePpd* ppd) {
  if (ppd == nullptr || ppd->ManualCopies()) return false;
  for (const char* driver : CopylessDrivers)
    if (ppd->UsesFilter(driver)) return true;
  return false;
}

// Drivers that fail a job without pages ("No pages found"), which stops
// the queue on its default error policy.
constexpr const char* DriversThatNeedAPage[] = {"raster2dymolw", "raster2dymolm", "rastertolabel"};

bool DriverRefusesNoPages(const QueuePpd* ppd) {
  if (ppd == nullptr) return false;
  for (const char* driver : DriversThatNeedAPage)
    if (ppd->UsesFilter(driver)) return true;
  return false;
}

int Copies(const std::string& text) {
  int copies = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 1;
    copies = std::min(MaxCopies, copies * 10 + (c - '0'));
  }
  return std::max(1, copies);
}

}  // namespace

namespace {

int Convert(std::span<const std::string> args, const FilterEnvironment& environment,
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
  std::unique_ptr<QueuePpd> ppd;
  if (environment.ppd) {
    std::string error;
    ppd = QueuePpd::Open(*environment.ppd, error);
    if (!ppd) messages.Warning(error);
  }
  const StockRequest request = ReadJobOptions(args[4], ppd.get());
  for (const std::string& problem : request.problems)
    messages.Warning(problem + "; the option is left out");
  const printing::LabelLayout layout = ChooseLayout(request, ppd.get(), messages);

  if (request.calibration) {
    // The stock's calibration page instead of the job, which is not read.
    std::string error;
    if (!printing::WriteCalibration(out, "standard output", printing::OutputFormat::Pdf, layout,
                                    request.adjust, printing::DefaultPixelsPerInch, error)) {
      messages.Error(error);
      return exit_code::Failed;
    }
    messages.Info("the calibration page of " + layout.name);
    return exit_code::Converted;
  }

  // The job is read as it comes, a buffer at a time; standard input is
  // kept in a temporary file, as the job is read twice.
  std::string why;
  const std::unique_ptr<printing::FileJob> job =
      args.size() == 6 ? printing::FileJob::Open(args[5], why) : printing::FileJob::Keep(in, why);
  if (!job) {
    messages.Error(args.size() == 6 ? "cannot open the job file " + Quoted(args[5]) + ": " + why
                                    : "cannot read the job: " + why);
    return exit_code::Failed;
  }

  const TextRequest text = ReadTextOptions(args[4]);
  if (!text.badOption.empty()) {
    messages.Error(text.badOption + (text.badOption == "tessivo-charset"
                                         ? " takes cp437 or epson"
                                         : " takes draft or outline"));
    return exit_code::Failed;
  }

  printing::RenderOptions options;
  options.fill = request.fill;
  options.outline = request.outline;
  options.adjust = request.adjust;
  options.firstLabel = request.firstLabel;
  if (FilterMakesCopies(ppd.get())) options.copies = Copies(args[3]);
  std::string error;
  printing::RenderReport report;
  options.charset = text.charset;
  options.text = text.text;
  // Tessivo sends only its two line spacing commands when the picture is
  // not in the library: measured first, such a job is told apart before
  // anything is written.
  options.refuseBlank = true;
  bool converted =
      !job->Empty() && printing::RenderLabels(*job, layout, printing::OutputFormat::Pdf, out, error,
                                              options, &report);
  if (!converted && !job->Empty() && report.failure == printing::RenderFailure::BadJob &&
      report.inked > 0 && options.firstLabel != 1 &&
      error.find("first label") != std::string::npos && job->Rewind()) {
    // A first label the stock has no cell for: the sheet from its start.
    messages.Warning(error + "; starting at the first label");
    options.firstLabel = 1;
    converted = printing::RenderLabels(*job, layout, printing::OutputFormat::Pdf, out, error,
                                       options, &report);
  }
  std::vector<std::string> warnings = printing::WarningLines(report.stream);
  if (report.stream.cutOff) warnings.push_back("the job is cut off; printed up to where it ends");
  if (warnings.size() > MaxStreamWarnings) {
    const std::size_t more = warnings.size() - (MaxStreamWarnings - 1);
    warnings.resize(MaxStreamWarnings - 1);
    warnings.push_back("and " + printing::Thousands(more) + " more warnings");
  }
  for (const std::string& line : warnings) messages.Warning(line);
  if (!converted &&
      (job->Empty() || (report.failure == printing::RenderFailure::BadJob && report.inked == 0))) {
    // No page: a label or a sheet would be spent on nothing, and a failed
    // filter would stop the queue for a job that only had nothing in it.
    const std::string what =
        job->Empty() ? "the job is empty" : "the job prints nothing (no dots and no text)";
    if (!DriverRefusesNoPages(ppd.get())) {
      messages.Warning(what + "; nothing printed");
      return exit_code::Converted;
    }
    // Except where the driver fails a job of no pages, which would stop
    // the queue: there one blank page goes on.
    const printing::WriteResult blank =
        printing::WriteDrawing(out, "standard output", printing::OutputFormat::Pdf, layout.page,
                               printing::DefaultPixelsPerInch, [](cairo_t*) {});
    if (!blank.ok) {
      messages.Error(blank.error);
      return exit_code::Failed;
    }
    messages.Warning(what + "; one blank page, as this queue's driver stops on a job of none");
    return exit_code::Converted;
  }
  if (!converted) {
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
  if (options.copies > 1) done += " (" + std::to_string(options.copies) + " copies)";
  if (report.scale < 1)
    done += ", scaled to " + std::to_string(std::lround(report.scale * 100)) + "% to fit the label";
  messages.Info(done);
  return exit_code::Converted;
}

}  // namespace

// Whatever fails, the job ends with an ERROR: line, never an abort.
int RunFilter(std::span<const std::string> args, const FilterEnvironment& environment,
              std::istream& in, std::ostream& out, std::ostream& err) {
  try {
    return Convert(args, environment, in, out, err);
  } catch (const std::bad_alloc&) {
    Messages{err}.Error("not enough memory to convert the job");
  } catch (const std::exception&) {
    Messages{err}.Error("the job cannot be converted");
  }
  return exit_code::Failed;
}

}  // namespace cups_filter
