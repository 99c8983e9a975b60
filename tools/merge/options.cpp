/*
 * Turns the argument list into a CommandLine. printing::cli::Parse works from the two option
 * tables and hands each option to the handler in ParseCommandLine, which checks the value and
 * writes it straight into the result. A bad value ends in Action::Error with a message, while
 * --help and --version replace Action::Run. Options are checked one at a time: nothing here
 * demands that one is given or compares it with another, so a caller cannot take a library or a
 * file for granted.
 */
#include "tools/merge/options.h"

#include <cstring>

#include "printing/cli/command_line.h"
#include "printing/host/printer_target.h"

namespace merge {

// The literals are joined by the compiler, so TESSIVO_VERSION has to be defined as a string
// literal, quotes included.
const char* const VersionText = "tessivo-merge " TESSIVO_VERSION "\n";

// Limits, defaults and exit codes are repeated here by hand: a change to the range of --count, to
// Options or to exit_code needs the same change in this text.
const char* const UsageText =
    "Usage: tessivo-merge --library NAME.SDR --picture N [OPTIONS] FILE...\n"
    "\n"
    "Prints a label for every address of a list (CSV, vCard or .ADD files; -\n"
    "reads standard input), as one print job, byte for byte the labels tessivo\n"
    "prints for the same picture and lines.\n"
    "\n"
    "A CSV header row may name the columns as Google Contacts, Outlook,\n"
    "Thunderbird or a spreadsheet in English, German, French, Spanish or\n"
    "Italian does (First Name, Nachname, Street, PLZ, Ville, ...), or name,\n"
    "street, city, count and picture; without one the first three columns are\n"
    "name, street and city.\n"
    "\n"
    "Options:\n"
    "  -l, --library PATH     the picture library (.SDR; its .shp beside it)\n"
    "  -p, --picture N        the picture of addresses that do not give one\n"
    "  -c, --count N          labels per address, 1 to 999 (default 1)\n"
    "      --printer TARGET   a file (appended to), a device, or |COMMAND run once\n"
    "                         for the whole job (default LPT1.PRN here)\n"
    "  -o, --output FILE      write the job to FILE instead (replacing it)\n"
    "      --preview FILE     draw the job instead, FILE.pdf or FILE.png\n"
    "      --stock NAME       draw the labels cut out on this label stock\n"
    "                         (tessivo-preview --list-stocks names them)\n"
    "      --templates DIR    gLabels templates (*.template, *-templates.xml)\n"
    "                         in DIR, before the installed ones\n"
    "      --charset cp437|epson  the printer's character table --preview draws\n"
    "                         (default cp437; epson repeats ASCII above 127)\n"
    "      --text draft|outline  --preview's text in the printer's dots (default)\n"
    "                         or in an outline font\n"
    "  -n, --dry-run          check everything, print nothing\n"
    "      --format csv|vcard|add  read every FILE as this (default: .add and\n"
    "                         .vcf by extension, else by what the file holds)\n"
    "      --encoding ENC     the text encoding of the input (default UTF-8, or\n"
    "                         UTF-16 where a byte order mark says so)\n"
    "      --separator , | ; | tab  the CSV separator (default: the one the\n"
    "                         first rows use alike)\n"
    "      --line1 TEMPLATE   the name line from the columns named in TEMPLATE,\n"
    "                         for instance '{First Name} {Last Name}'\n"
    "      --line2 TEMPLATE   the street line, in the same way\n"
    "      --line3 TEMPLATE   the city line: '{Home Postal Code} {Home City}'\n"
    "      --no-header        the first row of a CSV file is an address\n"
    "      --transliterate    print a letter code page 437 lacks as its nearest\n"
    "                         letters instead of refusing the list\n"
    "      --strict           a line too long for the label is an error\n"
    "  -q, --quiet            no progress and no summary\n"
    "  -h, --help             show this text and exit\n"
    "  -V, --version          show the version and exit\n"
    "\n"
    "Exit status: 0 printed, 1 printed with warnings, 2 bad command line or\n"
    "input (nothing printed), 3 printer not ready or a printer error.\n";

namespace {

// The values start at 256, above any letter, so that long-only options and short letters can share
// one switch without a clash.
enum LongOnly {
  OptPrinter = 256,
  OptPreview,
  OptStock,
  OptTemplates,
  OptFormat,
  OptEncoding,
  OptSeparator,
  OptTransliterate,
  OptStrict,
  OptCharset,
  OptText,
  // OptLine1 to OptLine3 must stay adjacent and in this order, because the handler subtracts
  // OptLine1 to get an index.
  OptLine1,
  OptLine2,
  OptLine3,
  OptNoHeader,
};

// The last field is the code the handler receives; an option with a short form has its letter
// there, so both spellings reach the same case. The row of nulls ends the table and must stay
// last.
const option LongOptions[] = {
    {"library", required_argument, nullptr, 'l'},
    {"picture", required_argument, nullptr, 'p'},
    {"count", required_argument, nullptr, 'c'},
    {"printer", required_argument, nullptr, OptPrinter},
    {"output", required_argument, nullptr, 'o'},
    {"preview", required_argument, nullptr, OptPreview},
    {"stock", required_argument, nullptr, OptStock},
    {"templates", required_argument, nullptr, OptTemplates},
    {"dry-run", no_argument, nullptr, 'n'},
    {"format", required_argument, nullptr, OptFormat},
    {"encoding", required_argument, nullptr, OptEncoding},
    {"separator", required_argument, nullptr, OptSeparator},
    {"transliterate", no_argument, nullptr, OptTransliterate},
    {"strict", no_argument, nullptr, OptStrict},
    {"charset", required_argument, nullptr, OptCharset},
    {"text", required_argument, nullptr, OptText},
    {"line1", required_argument, nullptr, OptLine1},
    {"line2", required_argument, nullptr, OptLine2},
    {"line3", required_argument, nullptr, OptLine3},
    {"no-header", no_argument, nullptr, OptNoHeader},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};
// A colon marks a letter that takes a value, and has to agree with required_argument in the table
// above.
constexpr const char* ShortOptions = "l:p:c:o:nqhV";

// Reads plain decimal digits from 1 to `highest`; a sign, a blank or an empty text is refused.
// `value` is written only on success, so the default survives a bad number. `text` must not be
// null.
bool ParseNumber(const char* text, int highest, int& value) {
  const std::size_t n = std::strlen(text);
  // At most four digits keep v at 9999 or below, so the sum cannot overflow. Leading zeros count
  // as digits: "0012" is 12, "00012" is refused.
  if (n == 0 || n > 4) return false;
  int v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  // Zero is refused too: Options::picture uses it for "none given".
  if (v < 1 || v > highest) return false;
  value = v;
  return true;
}

}  // namespace

// The handler captures `result` by reference, so an option takes effect as it is met and a
// repeated one overrides the earlier value.
CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  using printing::cli::BadValue;
  using printing::cli::Verdict;
  CommandLine result;
  Options& o = result.options;
  const auto handle = [&](int c, const char* optionValue) -> Verdict {
    // Options without a value may come with a null pointer, which std::string must not be built
    // from.
    const std::string value = optionValue ? optionValue : "";
    switch (c) {
      case 'l':
        o.library = value;
        break;
      case 'p':
        if (!ParseNumber(optionValue, 9999, o.picture))
          return BadValue("--picture", "a picture number", value);
        break;
      case 'c':
        if (!ParseNumber(optionValue, 999, o.count))
          return BadValue("--count", "a number from 1 to 999", value);
        break;
      case OptPrinter:
        if (const auto problem = printing::PrinterTargetProblem(value)) return *problem;
        o.printer = value;
        break;
      case 'o':
        // An empty name would look the same as no --output at all.
        if (value.empty()) return std::string("--output needs a file name");
        o.output = value;
        break;
      case OptPreview:
        o.preview = value;
        break;
      case OptStock:
        o.stock = value;
        break;
      case OptTemplates:
        if (value.empty()) return std::string("--templates needs a folder");
        o.templates = value;
        break;
      case OptCharset:
        if (!printing::ParseCharset(value, o.charset))
          return BadValue("--charset", "cp437 or epson", value);
        // cp437 and draft are also the defaults, so the values alone cannot show that --charset or
        // --text was given; this flag does.
        o.textGiven = true;
        break;
      case OptText:
        if (!printing::ParseTextStyle(value, o.text))
          return BadValue("--text", "draft or outline", value);
        o.textGiven = true;
        break;
      case 'n':
        o.dryRun = true;
        break;
      case 'q':
        o.quiet = true;
        break;
      case OptFormat:
        if (value == "csv") {
          o.input.format = InputFormat::Csv;
        } else if (value == "add") {
          o.input.format = InputFormat::Add;
        } else if (value == "vcard") {
          o.input.format = InputFormat::Vcard;
        } else {
          return BadValue("--format", "csv, vcard or add", value);
        }
        break;
      case OptEncoding:
        // TextDecoder::Open takes an empty encoding as the request to detect it, so an empty value
        // is refused here rather than changing its meaning.
        if (value.empty()) return std::string("--encoding needs an encoding name");
        o.input.encoding = value;
        break;
      case OptSeparator:
        if (value == "," || value == "comma") {
          o.input.separator = U',';
        } else if (value == ";" || value == "semicolon") {
          o.input.separator = U';';
        } else if (value == "\t" || value == "tab") {
          o.input.separator = U'\t';
        } else {
          return BadValue("--separator", "\",\", \";\" or tab", value);
        }
        break;
      case OptTransliterate:
        o.input.transliterate = true;
        break;
      case OptStrict:
        o.input.strict = true;
        break;
      case OptLine1:
      case OptLine2:
      case OptLine3: {
        // --line3 arrives as OptLine3, which gives index 2; the message adds the 1 again.
        const int k = c - OptLine1;
        std::string error;
        auto line = ParseTemplate(value, error);
        if (!line)
          return "--line" + std::to_string(k + 1) + " " + printing::cli::Quoted(value) + " " +
                 error;
        o.input.lines[static_cast<std::size_t>(k)] = std::move(line);
        break;
      }
      case OptNoHeader:
        o.input.noHeader = true;
        break;
      // As in the GNU tools, --help and --version answer at once, whatever
      // follows them.
      case 'h':
        result.action = Action::Help;
        return Verdict::Stop();
      case 'V':
        result.action = Action::Version;
        return Verdict::Stop();
      // Each code in the two tables has a case above. A new option without one would be accepted
      // and do nothing.
      default:
        break;
    }
    return {};
  };
  printing::cli::Parsed parsed = printing::cli::Parse(
      {.program = "tessivo-merge", .shortOptions = ShortOptions, .longOptions = LongOptions}, args,
      handle);
  // Options handled before the error stay filled in, so the caller has to look at `action` first;
  // `files` is still empty.
  if (!parsed.error.empty()) {
    result.action = Action::Error;
    result.error = std::move(parsed.error);
    return result;
  }
  o.files = std::move(parsed.operands);
  return result;
}

}  // namespace merge
