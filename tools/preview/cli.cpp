/*
 * Turns one command line into the drawing of a print job, a contact sheet, a calibration page or a
 * plain text, and returns the exit status. RunPreview guards Run, turning exceptions into messages
 * and exit codes. Run has ParseArguments fill an Options and hands it to Say, Calibrate,
 * PreviewLibrary or PreviewStream. Conflicting options are refused while parsing, before an output
 * is opened, and the drawing functions rely on that: they dereference the format without testing
 * it. Messages go to err, so that out carries nothing but the drawing or the text asked for.
 */
#include "tools/preview/cli.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

#include "printing/cli/command_line.h"
#include "printing/host/host_files.h"
#include "printing/labels/calibration_page.h"
#include "printing/labels/label_render.h"
#include "printing/labels/label_stocks.h"
#include "printing/labels/template_folders.h"
#include "printing/library/picture_library.h"
#include "printing/pages/page_output.h"
#include "printing/pages/paper_drawing.h"
#include "printing/stream/job_file.h"
#include "printing/stream/printer_stream.h"
#include "printing/text/shown_text.h"
#include "tools/preview/contact_sheet.h"

#ifndef TESSIVO_VERSION
// Stands in when the build defines no version. A definition from the build must be a string
// literal too, as --version joins it to other text.
#define TESSIVO_VERSION "1.0"
#endif

namespace preview {

using namespace printing;
namespace {

// Begins the program's own messages; those about an input begin with the input's name instead.
constexpr const char* ProgramName = "tessivo-preview";

// Repeats in words the names in LongOptionTable, the ranges ParseArguments accepts and defaults
// kept elsewhere, so a change to any of these needs one here.
constexpr const char* UsageText =
    "Usage: tessivo-preview PRINTFILE -o OUT.png|OUT.pdf [--stock NAME] [options]\n"
    "       tessivo-preview --library NAME.SDR -o SHEET.png|SHEET.pdf [--dpi N]\n"
    "       tessivo-preview --calibration STOCK -o CAL.pdf [--offset X,Y] [--scale SX,SY]\n"
    "       tessivo-preview --list-stocks [WORD...]\n"
    "\n"
    "Draws what an Epson 9-pin printer would print from PRINTFILE (such as the\n"
    "LPT1.PRN that tessivo --printer writes), or every picture of a Print Master\n"
    "library with the number to type into the label form. PRINTFILE - reads\n"
    "standard input.\n"
    "\n"
    "  -o, --output FILE   the drawing, a PNG image or a PDF by its extension;\n"
    "                      - writes to standard output (give --format)\n"
    "      --format pdf|png  the output's format, whatever its name\n"
    "      --stock NAME    the labels on a label stock, black on white, each label\n"
    "                      one pitch of the job, its ink centred on the label\n"
    "                      (--list-stocks names the stocks)\n"
    "      --fill          on a stock, scale the content up to fill the label too\n"
    "      --outline       on a stock, draw each label's edge\n"
    "      --offset X,Y    move every label X mm right and Y mm down\n"
    "      --scale SX,SY   stretch the page SX and SY per cent across and down\n"
    "      --calibration STOCK  the stock's calibration page: outlines, centre\n"
    "                      crosses and 0.5 mm rulers at each label's corners\n"
    "      --templates DIR  gLabels templates (*.template, *-templates.xml) in DIR\n"
    "                      too (default: $TESSIVO_TEMPLATES)\n"
    "      --proof         on a stock, keep the preview's paper tint and outlines\n"
    "      --first-label N  start a sheet at its label N, to use up a sheet\n"
    "      --pitch INCHES  the paper one label takes in the job (default 1)\n"
    "      --library SDR   a contact sheet of the library (the .shp beside it is\n"
    "                      found whatever the case of its name)\n"
    "      --dpi N         pixels per inch of a PNG (default 144)\n"
    "      --charset cp437|epson  the printer's character table: cp437 (default)\n"
    "                      prints accented letters above 127; epson repeats the\n"
    "                      lower half there, as an Epson left on its own table\n"
    "      --text draft|outline  the address in the printer's dots (default) or in\n"
    "                      an outline font, each line in the box its dots fill\n"
    "      --list-stocks [WORD...]  the label stocks whose name or description\n"
    "                      holds every WORD, with their sizes and where each\n"
    "                      comes from\n"
    "  -h, --help          this text\n"
    "  -V, --version       the program's version\n"
    "\n"
    "Without --stock the job is drawn on the printer's continuous paper, 8 inches\n"
    "wide, in pages of 11 inches. A PNG of several pages is written as one image\n"
    "a page at the asked resolution: OUT-1.png, OUT-2.png and so on (OUT-01.png\n"
    "from 10 pages, OUT-001.png from 100), and to standard output only when the\n"
    "job takes one page.\n"
    "\n"
    "Exit status: 0 clean, 1 drawn with warnings, 2 unusable input or arguments,\n"
    "3 not enough memory for the drawing.\n";

// What ParseArguments read. The flags ending in Given, and `adjusted`, record that an option was
// typed, which its value cannot tell: --pitch with the default number is still a --pitch, and is
// refused where none belongs.
struct Options {
  // The print file, "-" for standard input, or the library when `library` is set. Sharing one
  // field is what lets a second input of either kind be noticed.
  std::string input;
  bool library = false;
  std::string output;
  // Empty until --format or the output's extension settles it; still empty on return for --help,
  // --version and --list-stocks, which draw nothing.
  std::optional<OutputFormat> format;
  double pixelsPerInch = DefaultPixelsPerInch;
  std::string stockName;
  std::string calibration;  // the stock of a calibration page
  std::string templates;
  bool proof = false;
  bool fill = false, outline = false;
  // Set by --offset or --scale, the two options that write into `adjust`.
  bool adjusted = false;
  PageAdjust adjust;
  int firstLabel = 1;
  bool firstLabelGiven = false;
  double pitch = DefaultPitch;
  bool pitchGiven = false;
  Charset charset = Charset::Cp437;
  TextStyle text = TextStyle::Draft;
  // Set by --charset as well as --text, so that a library refuses either one.
  bool textGiven = false;
  bool help = false, version = false, listStocks = false;
  std::vector<std::string> words;  // of --list-stocks
};

// Ids of the options that have no short letter. They start at 256, above every character code, so
// none can equal 'o', 'h' or 'V' in the switch that handles both kinds.
enum Long : int {
  Format = 256,
  StockOptionId,
  ProofOptionId,
  FirstLabel,
  Pitch,
  LibraryOptionId,
  Dpi,
  ListStocks,
  Fill,
  OutlineOptionId,
  Offset,
  Scale,
  Calibration,
  Templates,
  CharsetOptionId,
  TextOptionId,
};

// The second column says whether a value follows. Options with a short letter return that letter,
// so both spellings reach the same case. The row of nulls ends the table, as getopt_long expects.
constexpr option LongOptionTable[] = {
    {"output", required_argument, nullptr, 'o'},
    {"format", required_argument, nullptr, Format},
    {"stock", required_argument, nullptr, StockOptionId},
    {"proof", no_argument, nullptr, ProofOptionId},
    {"first-label", required_argument, nullptr, FirstLabel},
    {"pitch", required_argument, nullptr, Pitch},
    {"library", required_argument, nullptr, LibraryOptionId},
    {"dpi", required_argument, nullptr, Dpi},
    {"list-stocks", no_argument, nullptr, ListStocks},
    {"fill", no_argument, nullptr, Fill},
    {"outline", no_argument, nullptr, OutlineOptionId},
    {"offset", required_argument, nullptr, Offset},
    {"scale", required_argument, nullptr, Scale},
    {"calibration", required_argument, nullptr, Calibration},
    {"templates", required_argument, nullptr, Templates},
    {"charset", required_argument, nullptr, CharsetOptionId},
    {"text", required_argument, nullptr, TextOptionId},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// Reads a whole text as a number, whatever the locale. Empty text, leading blanks, a plus sign,
// trailing characters and numbers out of range all fail. `value` may have changed even then: "12x"
// stores 12 and returns false, so a caller must not use it after a failure.
template <typename Number>
bool Parse(const char* text, Number& value) {
  // from_chars stops at the first character it cannot use and still reports success, so the end
  // must be compared to see that nothing was left over.
  const char* end = text + std::strlen(text);
  const auto [at, ec] = std::from_chars(text, end, value);
  return ec == std::errc() && at == end && at != text;
}

// Reads the options first, then the operands, then checks how they combine. `error` must come in
// empty, as the later checks take any text in it for a failure; on failure it holds the message
// and nothing is returned.
std::optional<Options> ParseArguments(std::span<const std::string> args, std::string& error) {
  using printing::cli::BadValue;
  using printing::cli::Verdict;
  Options o;
  // Called with one option at a time; an empty verdict accepts it, a message refuses it. Cases
  // look at single values, and combinations wait until all options are known, so the order in
  // which they are typed does not matter.
  const auto handle = [&](int c, const char* value) -> Verdict {
    switch (c) {
      case 'o':
        o.output = value;
        break;
      case Format: {
        // Lowered first, so "PDF" and "Pdf" are accepted as well.
        const std::string f = LowerAscii(value);
        if (f == "pdf") {
          o.format = OutputFormat::Pdf;
        } else if (f == "png") {
          o.format = OutputFormat::Png;
        } else {
          return BadValue("--format", "pdf or png", value);
        }
        break;
      }
      case StockOptionId:
        o.stockName = value;
        break;
      case Fill:
        o.fill = true;
        break;
      case OutlineOptionId:
        o.outline = true;
        break;
      case Offset: {
        std::string problem;
        // The parser fills `problem` with the reason, and the option's name is put before it, as
        // the parser is not told which option it serves.
        if (!ParseOffset(value, o.adjust, problem)) return "--offset: " + problem;
        o.adjusted = true;
        break;
      }
      case Scale: {
        std::string problem;
        if (!ParseScale(value, o.adjust, problem)) return "--scale: " + problem;
        o.adjusted = true;
        break;
      }
      case Calibration:
        o.calibration = value;
        break;
      case Templates:
        o.templates = value;
        break;
      case ProofOptionId:
        o.proof = true;
        break;
      case FirstLabel:
        // Zero and negative numbers parse well, so the lower bound needs its own test; a number
        // too large for an int already fails in Parse.
        if (!Parse(value, o.firstLabel) || o.firstLabel < 1)
          return BadValue("--first-label", "a label number from 1", value);
        o.firstLabelGiven = true;
        break;
      case Pitch:
        // Written as !(pitch > 0) because from_chars also reads "nan", for which every comparison
        // is false: pitch <= 0 would let it through. The upper bound stops "inf".
        if (!Parse(value, o.pitch) || !(o.pitch > 0) || o.pitch > 100)
          return BadValue("--pitch", "inches, more than 0 and at most 100", value);
        o.pitchGiven = true;
        break;
      case LibraryOptionId:
        // Catches a second --library. A print file beside a library is caught later, when the
        // operands are read.
        if (!o.input.empty()) return std::string("give one print file or one library");
        o.input = value;
        o.library = true;
        break;
      case Dpi: {
        int dpi = 0;
        // Parsed as an int, so "144.5" is refused: the parse stops at the point with text left
        // over.
        if (!Parse(value, dpi) || dpi < 10 || dpi > 1200)
          return BadValue("--dpi", "a number from 10 to 1200", value);
        o.pixelsPerInch = dpi;
        break;
      }
      case ListStocks:
        o.listStocks = true;
        break;
      case CharsetOptionId:
        if (!ParseCharset(value, o.charset)) return BadValue("--charset", "cp437 or epson", value);
        o.textGiven = true;
        break;
      case TextOptionId:
        if (!ParseTextStyle(value, o.text)) return BadValue("--text", "draft or outline", value);
        o.textGiven = true;
        break;
      case 'h':
        o.help = true;
        break;
      case 'V':
        o.version = true;
        break;
      default:
        break;
    }
    return {};
  };
  const printing::cli::Parsed parsed = printing::cli::Parse(
      {.program = ProgramName, .shortOptions = "o:hV", .longOptions = LongOptionTable}, args,
      handle);
  // Tested before --help, so a bad option is reported even when help is asked for too.
  if (!parsed.error.empty()) {
    error = parsed.error;
    return std::nullopt;
  }
  // Returns before the checks on input and output, which these two do not need.
  if (o.help || o.version) return o;
  // Here the operands are search words, so they must be taken before the loop below reads them as
  // print files.
  if (o.listStocks) {
    o.words = parsed.operands;
    return o;
  }
  for (const std::string& operand : parsed.operands) {
    // The input is already filled by an earlier operand or by --library.
    if (!o.input.empty()) {
      error = "give one print file or one library";
      return std::nullopt;
    }
    o.input = operand;
  }

  const bool toStdout = o.output == "-";
  // "-" has no extension to judge by, so standard output leaves this empty and depends on
  // --format.
  const auto byName = toStdout ? std::nullopt : FormatFor(o.output);
  const bool onStock = !o.stockName.empty();
  // A calibration page needs a stock but no input, so the test for a missing input applies to the
  // other commands alone.
  if (!o.calibration.empty()) {
    if (!o.input.empty() || onStock || o.proof || o.firstLabelGiven || o.pitchGiven || o.fill ||
        o.outline)
      error = "--calibration takes no print file; only -o, --format, --dpi, --offset and --scale";
  } else if (o.input.empty()) {
    // Covers both kinds of input, as --library fills the same field as an operand.
    error = "no print file or library given";
  }
  // Stops here because the chain below assigns `error` afresh and could replace the message just
  // set.
  if (!error.empty()) return std::nullopt;
  if (o.output.empty()) {
    error = "no output file given (-o OUT.png or -o OUT.pdf)";
  } else if (toStdout && !o.format) {
    error = "-o - needs --format pdf or --format png";
  } else if (!o.format && !byName) {
    // Reached without --format and with an extension that names neither format. With --format
    // given, any such name is accepted.
    error = EscapeControls(o.output) + ": the output must end in .png or .pdf";
  } else if (o.format && byName && *o.format != *byName) {
    // For example, -o OUT.png with --format pdf; the two agreeing, as in OUT.pdf with --format
    // pdf, passes.
    error = EscapeControls(o.output) + ": the name says one format and --format another";
  } else if (o.library && (onStock || o.proof || o.firstLabelGiven || o.pitchGiven || o.fill ||
                           o.outline || o.adjusted || o.textGiven)) {
    // The drawing of a library reads none of these options, so they are refused here instead of
    // being silently ignored.
    error =
        "--stock and the options of a stock, --pitch, --charset and --text are for print "
        "files";
  } else if (!onStock && o.calibration.empty() &&
             (o.proof || o.firstLabelGiven || o.fill || o.outline || o.adjusted)) {
    // Without a stock the job goes on continuous paper, which has no labels to fill, outline or
    // shift. --pitch is left out of this list and is accepted there.
    error = "--proof, --first-label, --fill, --outline, --offset and --scale need --stock";
  }
  if (!error.empty()) return std::nullopt;
  // From here the format is set for every command that draws, which the functions below count on.
  if (!o.format) o.format = byName;
  return o;
}

// A file of a picture library given as a job: named .SDR or .SHP, and not
// beginning as every printer job does, with an escape.
bool IsLibraryFile(const std::string& name, std::uint8_t first) {
  // The last dot counts: "A.B.SDR" is judged by SDR. The length test asks for the dot and exactly
  // three characters, as in "ART.SDR", where 7 - 3 is 4.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.size() - dot != 4) return false;
  const std::string extension = printing::LowerAscii(name.substr(dot + 1));
  // The first byte decides for a job that happens to bear such a name: one beginning with 0x1B,
  // the escape, is still printed.
  return (extension == "sdr" || extension == "shp") && first != 0x1B;
}

// The input as messages name it; a name holding controls is shown escaped.
std::string InputName(const std::string& name) {
  return name == "-" ? "standard input" : printing::ShownText(name);
}

// The layout of a stock by name: a built-in row, else a template of the
// database. Nothing, with `error` naming the nearest names, for another.
std::optional<LabelLayout> StockLayout(const Options& o, const std::string& name, std::ostream& err,
                                       std::string& error) {
  // Searches the given template folder as well as the built-in stocks. A name that is found
  // returns at once, and the warnings gathered on the way are then not shown.
  printing::FoundStock found = printing::LookUpStock(name, o.templates);
  if (found.layout) return found.layout;
  for (const std::string& w : found.warnings) err << w << "\n";
  error = "no stock named " + EscapeControls(name) + "; the nearest are " +
          printing::JoinedNames(found.nearest) + " (--list-stocks names them all)";
  return std::nullopt;
}

// Draws the calibration page of one stock, with the user's offset and scale applied, so that a
// second print shows their effect.
int Calibrate(const Options& o, std::ostream& out, std::ostream& err) {
  std::string error;
  // Looked up before the output is opened, so an unknown stock leaves an existing file as it was.
  const auto layout = StockLayout(o, o.calibration, err, error);
  if (!layout) {
    err << ProgramName << ": " << error << "\n";
    return exit_code::Unusable;
  }
  bool written = false;
  if (o.output == "-") {
    written = WriteCalibration(out, "standard output", *o.format, *layout, o.adjust,
                               o.pixelsPerInch, error);
  } else {
    std::ofstream file(o.output, std::ios::binary | std::ios::trunc);
    // A file that did not open skips the drawing, which leaves `error` empty for the test below.
    written = file && WriteCalibration(file, o.output, *o.format, *layout, o.adjust,
                                       o.pixelsPerInch, error);
    // Closed by hand and not left to the destructor, since the last buffered bytes are written
    // here and a full disk may show only now.
    file.close();
    if (written && !file) error = o.output + ": cannot be written", written = false;
    // No message so far, as when the file did not open: the system's reason is given instead.
    if (!written && error.empty()) error = o.output + ": " + std::strerror(errno);
  }
  if (!written) {
    err << ProgramName << ": " << error << "\n";
    return exit_code::Unusable;
  }
  return exit_code::Clean;
}

// One line a stock, for the stocks that match the words. Template warnings go to `err`, so they do
// not mix with a list that is piped on.
std::string StockList(const Options& o, std::ostream& err) {
  const StockCatalog catalog = LoadStockCatalog(o.templates);
  for (const std::string& w : catalog.warnings) err << w << "\n";
  std::string text;
  for (const LabelStock* s : SearchStocks(catalog, o.words)) {
    text += DescribeStock(*s);
    if (!s->description.empty()) text += "; " + s->description;
    text += " (" + s->source + ")\n";
  }
  return text;
}

// Draws a print job on a stock or on continuous paper. The stock and the input are checked before
// rendering starts, so a wrong name or an empty job ends before the output is touched.
int PreviewStream(const Options& o, std::istream& in, std::ostream& out, std::ostream& err) {
  std::string error;
  // The layout when no stock is named. With a name the lookup replaces it, and a failed lookup
  // leaves it empty, which the next test reports.
  std::optional<LabelLayout> layout = ContinuousPaper();
  if (!o.stockName.empty()) layout = StockLayout(o, o.stockName, err, error);
  if (!layout) {
    err << ProgramName << ": " << error << "\n";
    return exit_code::Unusable;
  }
  const std::string name = InputName(o.input);
  // Read as it comes, a buffer at a time; standard input or a pipe is kept
  // in a temporary file, as the job is read twice.
  std::string why;
  const std::unique_ptr<FileJob> job =
      o.input == "-" ? FileJob::Keep(in, why) : FileJob::Open(o.input, why);
  if (!job) {
    err << name << ": cannot be read: " << why << "\n";
    return exit_code::Unusable;
  }
  // Tested before the first byte is read, so that an empty file gets its own message and not the
  // one for a failed read.
  if (job->Empty()) {
    err << name << ": the file is empty; there is nothing to print\n";
    return exit_code::Unusable;
  }
  std::uint8_t first = 0;
  // Looks at one byte and goes back, as rendering must start at the beginning of the job; a failed
  // rewind would lose that byte, so it is an error too.
  if (job->Read(&first, 1) != 1 || !job->Rewind()) {
    err << name << ": cannot be read\n";
    return exit_code::Unusable;
  }
  // Asked with the name as typed, since the shown name may be escaped. Standard input has no
  // extension and passes.
  if (IsLibraryFile(o.input, first)) {
    err << name << ": not a printer job but a picture library; to draw its "
        << "pictures give it as " << ProgramName << " --library " << name << "\n";
    return exit_code::Unusable;
  }
  RenderOptions options;
  options.pitchInches = o.pitch;
  options.firstLabel = o.firstLabel;
  // the continuous paper keeps the preview's look
  options.proof = o.proof || o.stockName.empty();
  // Means something for a PNG; the usage text gives it no effect on a PDF.
  options.pixelsPerInch = o.pixelsPerInch;
  options.fill = o.fill;
  options.outline = o.outline;
  options.adjust = o.adjust;
  options.charset = o.charset;
  options.text = o.text;
  RenderReport report;
  const bool written =
      o.output == "-"
          ? RenderLabels(*job, *layout, *o.format, out, error, options, &report)
          : RenderLabelsToFile(*job, *layout, *o.format, o.output, error, options, &report);
  // Printed before the result is looked at, so what was found in the stream is told even when the
  // drawing then fails.
  for (const std::string& line : WarningLines(report.stream)) err << name << ": " << line << "\n";
  if (report.stream.cutOff) err << name << ": the stream is cut off; drawn up to where it ends\n";
  if (!written) {
    err << ProgramName << ": " << printing::ShownText(error) << "\n";
    // Running out of memory can arrive here as a reported failure or as an exception caught in
    // RunPreview; both give the same exit status.
    return report.failure == RenderFailure::NoMemory ? exit_code::NoMemory : exit_code::Unusable;
  }
  return report.stream.warnings.empty() ? exit_code::Clean : exit_code::Warnings;
}

// Draws every picture of a library on one sheet. Problems within the library are told and drawn
// around, giving a warning status; only a library that cannot be read, or a sheet that cannot be
// written, is a failure.
int PreviewLibrary(const Options& o, std::ostream& out, std::ostream& err) {
  std::string error;
  const auto library = ReadLibrary(o.input, error);
  if (!library) {
    err << printing::ShownText(error) << "\n";
    return exit_code::Unusable;
  }
  // The problems quote the library's own bytes (picture names).
  for (const std::string& p : library->problems) err << printing::ShownText(p) << "\n";
  // The cells of the plan point to pictures inside `library`, so it must outlive the plan and
  // every drawing of it.
  const SheetPlan plan = PlanSheet(*library);
  // Captures the plan by reference, so it may be called no later than this function returns.
  const DrawFunction draw = [&](cairo_t* cr) { DrawSheet(cr, plan); };
  const WriteResult written =
      o.output == "-"
          ? WriteDrawing(out, "standard output", *o.format, plan.page, o.pixelsPerInch, draw)
          : WriteDrawing(o.output, *o.format, plan.page, o.pixelsPerInch, draw);
  if (!written.ok) {
    err << printing::ShownText(written.error) << "\n";
    return exit_code::Unusable;
  }
  bool warned = !library->problems.empty();
  // The writer may lower the resolution to keep an image within its limit: asked for 1200 and
  // given 600, the user is told and the status becomes a warning. A PDF is left out, as it has no
  // pixels to lose.
  if (*o.format == OutputFormat::Png && written.pixelsPerInch < o.pixelsPerInch) {
    err << printing::ShownText(o.output) << ": drawn at " << written.pixelsPerInch
        << " pixels per inch to stay within the largest image; a PDF keeps every dot\n";
    warned = true;
  }
  return warned ? exit_code::Warnings : exit_code::Clean;
}

// --help, --version and --list-stocks: their text, or a message when it
// cannot be written.
int Say(const std::string& text, std::ostream& out, std::ostream& err) {
  // Cleared so that a number left by an earlier call is not given as the reason below; a stream
  // may fail without setting errno, and then no reason is added.
  errno = 0;
  out << text;
  // Text may sit in the stream's buffer, so a closed pipe or full disk may show only once it is
  // flushed.
  out.flush();
  if (out) return exit_code::Clean;
  err << ProgramName << ": cannot write to standard output"
      << (errno ? std::string(": ") + std::strerror(errno) : std::string()) << "\n";
  return exit_code::NotWritten;
}

// Declared ahead because RunPreview stands before its definition, in the reopened unnamed
// namespace below.
int Run(std::span<const std::string> args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace

int RunPreview(std::span<const std::string> args, std::istream& in, std::ostream& out,
               std::ostream& err) {
  // bad_alloc is itself a std::exception, so its handler must come first, or lack of memory would
  // return the status of unusable input.
  try {
    return Run(args, in, out, err);
  } catch (const std::bad_alloc&) {
    err << ProgramName << ": not enough memory for the drawing\n";
    return exit_code::NoMemory;
  } catch (const std::exception& e) {
    err << ProgramName << ": " << e.what() << "\n";
    return exit_code::Unusable;
  }
}

namespace {

// Picks the one command to run. The texts come first, in the order help, version, stock list, so
// --help wins when several are given.
int Run(std::span<const std::string> args, std::istream& in, std::ostream& out, std::ostream& err) {
  std::string error;
  const auto options = ParseArguments(args, error);
  // `error` is filled whenever nothing is returned; the usage error is the one message that cli
  // builds.
  if (!options) {
    err << printing::cli::UsageError(ProgramName, error);
    return exit_code::Unusable;
  }
  if (options->help) return Say(UsageText, out, err);
  if (options->version)
    return Say(std::string(ProgramName) + " " + TESSIVO_VERSION + "\n", out, err);
  // The list is built in full before any of it is written, so its warnings come ahead of it.
  if (options->listStocks) return Say(StockList(*options, err), out, err);
  if (!options->calibration.empty()) return Calibrate(*options, out, err);
  // Only a print job can come from standard input, so `in` goes to no other command.
  return options->library ? PreviewLibrary(*options, out, err)
                          : PreviewStream(*options, in, out, err);
}

}  // namespace

// A print file named "-" meets the end of the empty stream at its first read.
int RunPreview(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  std::istringstream none;
  return RunPreview(args, none, out, err);
}

}  // namespace preview
