#include "tools/preview/cli.h"

#include <charconv>
#include <filesystem>
#include <optional>

#include "tools/preview/contact_sheet.h"
#include "printing/paper_drawing.h"
#include "printing/host_files.h"
#include "printing/picture_library.h"
#include "printing/page_output.h"
#include "printing/printer_stream.h"

namespace preview {

using namespace printing;
namespace {

constexpr const char* kUsage =
    "usage: tessivo-preview PRINTFILE -o OUT.png|OUT.pdf [--dpi N]\n"
    "       tessivo-preview --library NAME.SDR -o SHEET.png|SHEET.pdf [--dpi N]\n"
    "\n"
    "Draws what an Epson 9-pin printer would print from PRINTFILE (such as the\n"
    "LPT1.PRN that tessivo --printer writes), or every picture of a Print Master\n"
    "library with the number to type into the label form.\n"
    "\n"
    "  -o FILE       the drawing, a PNG image or a PDF page by its extension\n"
    "  --library SDR a contact sheet of the library (the .shp beside it is found\n"
    "                whatever the case of its name)\n"
    "  --dpi N       pixels per inch of a PNG (default 144)\n"
    "\n"
    "Exit status: 0 clean, 1 drawn with warnings, 2 unusable input or arguments.\n";

struct Options {
  std::string input;
  bool library = false;
  std::string output;
  double pixelsPerInch = kDefaultPixelsPerInch;
  bool help = false;
};

std::optional<Options> ParseArguments(std::span<const std::string> args, std::string& error) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string* {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return nullptr;
      }
      return &args[++i];
    };
    if (a == "-h" || a == "--help") {
      o.help = true;
      return o;
    }
    if (a == "-o" || a == "--output") {
      const std::string* v = value();
      if (!v) return std::nullopt;
      o.output = *v;
    } else if (a == "--library") {
      const std::string* v = value();
      if (!v) return std::nullopt;
      if (!o.input.empty()) {
        error = "give one print file or one library";
        return std::nullopt;
      }
      o.input = *v;
      o.library = true;
    } else if (a == "--dpi") {
      const std::string* v = value();
      if (!v) return std::nullopt;
      int dpi = 0;
      const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), dpi);
      if (ec != std::errc() || end != v->data() + v->size() || dpi < 10 || dpi > 1200) {
        error = "--dpi takes a number from 10 to 1200";
        return std::nullopt;
      }
      o.pixelsPerInch = dpi;
    } else if (a.size() > 1 && a[0] == '-') {
      error = "unknown option " + a;
      return std::nullopt;
    } else if (o.input.empty()) {
      o.input = a;
    } else {
      error = "give one print file or one library";
      return std::nullopt;
    }
  }
  if (o.input.empty())
    error = "no print file or library given";
  else if (o.output.empty())
    error = "no output file given (-o OUT.png or -o OUT.pdf)";
  else if (!FormatFor(o.output))
    error = o.output + ": the output must end in .png or .pdf";
  if (!error.empty()) return std::nullopt;
  return o;
}

int Write(const Options& o, PageSize page, const DrawFunction& draw, std::ostream& err,
          bool warned) {
  const WriteResult written =
      WriteDrawing(o.output, *FormatFor(o.output), page, o.pixelsPerInch, draw);
  if (!written.ok) {
    err << written.error << "\n";
    return exit_code::Unusable;
  }
  if (*FormatFor(o.output) == OutputFormat::Png && written.pixelsPerInch < o.pixelsPerInch) {
    err << o.output << ": drawn at " << written.pixelsPerInch
        << " pixels per inch to stay within the largest image; a PDF keeps every dot\n";
    warned = true;
  }
  return warned ? exit_code::Warnings : exit_code::Clean;
}

int PreviewStream(const Options& o, std::ostream& err) {
  const auto bytes = ReadWholeFile(o.input);
  if (!bytes) {
    err << o.input << ": cannot be read\n";
    return exit_code::Unusable;
  }
  if (bytes->empty()) {
    err << o.input << ": the file is empty; there is nothing to print\n";
    return exit_code::Unusable;
  }
  const Printout printout = InterpretStream(*bytes);
  for (const Warning& w : printout.warnings) {
    err << o.input << ": offset " << w.offset << ": " << w.text << "\n";
  }
  if (printout.cutOff) err << o.input << ": the stream is cut off; drawn up to where it ends\n";
  return Write(
      o, PaperFor(printout), [&](cairo_t* cr) { DrawPrintout(cr, printout); }, err,
      !printout.warnings.empty());
}

int PreviewLibrary(const Options& o, std::ostream& err) {
  std::string error;
  const auto library = ReadLibrary(o.input, error);
  if (!library) {
    err << error << "\n";
    return exit_code::Unusable;
  }
  for (const std::string& p : library->problems) err << p << "\n";
  const SheetPlan plan = PlanSheet(*library);
  return Write(
      o, plan.page, [&](cairo_t* cr) { DrawSheet(cr, plan); }, err, !library->problems.empty());
}

}  // namespace

int RunPreview(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  std::string error;
  const auto options = ParseArguments(args, error);
  if (!options) {
    err << "tessivo-preview: " << error << "\n" << kUsage;
    return exit_code::Unusable;
  }
  if (options->help) {
    out << kUsage;
    return exit_code::Clean;
  }
  return options->library ? PreviewLibrary(*options, err) : PreviewStream(*options, err);
}

}  // namespace preview
