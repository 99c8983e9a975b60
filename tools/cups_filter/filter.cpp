#include "tools/cups_filter/filter.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "printing/label_cut.h"
#include "printing/label_stocks.h"
#include "tools/cups_filter/job_options.h"
#include "tools/cups_filter/page_size_names.h"

namespace cups_filter {

namespace {

constexpr const char* kUsage = "Usage: tessivotopdf job-id user title copies options [file]";
constexpr double kPointsPerInch = 72;
// What CUPS itself takes when nothing names a size.
constexpr printing::PageSize kLetter{8.5, 11};

// The job's messages. CUPS shows the last INFO: line as the printer's state
// and logs the rest; each message is one line.
struct Messages {
  std::ostream& err;
  void Info(const std::string& text) { err << "INFO: tessivotopdf: " << text << "\n"; }
  void Warning(const std::string& text) { err << "WARNING: tessivotopdf: " << text << "\n"; }
  void Error(const std::string& text) { err << "ERROR: tessivotopdf: " << text << "\n"; }
};

std::optional<std::vector<std::uint8_t>> ReadAll(std::istream& in) {
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return bytes;
}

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
      messages.Error("unknown label stock \"" + request.stock + "\" (tessivo-stock); the stocks are " +
                     StockNames());
      return std::nullopt;
    }
    return printing::LayoutForStock(*stock);
  }
  for (const std::string& name : request.unknownSizes)
    messages.Warning("the page size \"" + name + "\" is not one this filter knows");

  std::optional<printing::PageSize> page = request.pageSize;
  std::string from = page ? "the job's page size " + request.pageSizeName : "";
  if (!page && environment.ppd) {
    std::ifstream ppd(*environment.ppd);
    if (!ppd) {
      messages.Warning("cannot read the PPD file " + *environment.ppd);
    } else if ((page = DefaultPageSizeOfPpd(ppd))) {
      from = "the printer's default page size";
    }
  }
  if (!page) {
    messages.Warning("no page size in the job or the printer's PPD; taking Letter");
    page = kLetter;
    from = "Letter";
  }
  printing::LabelLayout layout =
      printing::LayoutForPage(page->widthInches * kPointsPerInch, page->heightInches * kPointsPerInch);
  messages.Info("page " + Inches(page->widthInches) + " x " + Inches(page->heightInches) +
                " in from " + from + ": " + layout.name);
  return layout;
}

}  // namespace

int RunFilter(std::span<const std::string> args, const FilterEnvironment& environment,
              std::istream& in, std::ostream& out, std::ostream& err) {
  Messages messages{err};
  if (args.size() != 5 && args.size() != 6) {
    err << kUsage << "\n";
    return exit_code::Failed;
  }
  std::optional<std::vector<std::uint8_t>> job;
  if (args.size() == 6) {
    std::ifstream file(args[5], std::ios::binary);
    if (!file) {
      messages.Error("cannot open the job file " + args[5]);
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

  const StockRequest request = ReadJobOptions(args[4]);
  const std::optional<printing::LabelLayout> layout = ChooseLayout(request, environment, messages);
  if (!layout) return exit_code::Failed;

  const printing::CutJob labels = printing::CutLabels(*job, printing::kDefaultPitch);
  for (const printing::Warning& w : labels.stream.warnings)
    messages.Warning("offset " + std::to_string(w.offset) + ": " + w.text);
  if (labels.stream.cutOff) messages.Warning("the job is cut off; printed up to where it ends");
  if (labels.distinct.empty()) {
    messages.Error("the job holds no label to print");
    return exit_code::Failed;
  }
  (void)out;
  return exit_code::Converted;
}

}  // namespace cups_filter
