/*
 * Turns the argument list into a CommandLine value: an action, the platform settings and, for a
 * bad line, one error text. printing::cli::Parse walks the arguments with a local handler, which
 * fills the settings or returns a message that refuses the value. An error comes before help, help
 * before version, and Run is what is left. The smallest heap is computed from the form structures
 * and used both to check --heap and to fill in the usage text.
 */
#include "app/command_line.h"

#include <charconv>
#include <optional>
#include <string>

#include "forms/form_engine.h"
#include "platform/heap.h"
#include "printing/cli/command_line.h"
#include "printing/host/printer_target.h"

namespace app {

namespace {

// The heap stands for DOS memory. A huge one is refused.
inline constexpr std::size_t MaxHeapBytes = std::size_t{1} << 30;

// Values getopt_long returns for the long options without a short form.
enum LongOnly : int { Printer = 256, Drive, Mouse, Quiet, Mono, Heap };

// Help and version return their short letters, so -h and --help reach the same case. The other
// values start at 256, above the character codes, and the all-zero entry ends the table for
// getopt_long.
const option Options[] = {
    {"printer", required_argument, nullptr, Printer},
    {"drive", required_argument, nullptr, Drive},
    {"mouse", no_argument, nullptr, Mouse},
    {"quiet", no_argument, nullptr, Quiet},
    {"mono", no_argument, nullptr, Mono},
    {"heap", required_argument, nullptr, Heap},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};
// Leading "+": options end at the first argument that is not one, so a word
// in the middle is reported where it stands.
constexpr const char* ShortOptions = "+hV";

// Only plain decimal digits pass, with no sign, leading space or prefix. 64k stops at the k, so
// ptr is not end and the value is refused; a number too big for size_t is refused through ec.
std::optional<std::size_t> ParseBytes(std::string_view text) {
  std::size_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  if (value < MinHeapBytes() || value > MaxHeapBytes) return std::nullopt;
  return value;
}

// Starts from a fresh CommandLine, so settings gathered before the error are dropped.
CommandLine Fail(std::string message) {
  CommandLine result;
  result.action = StartAction::Error;
  result.error = std::move(message);
  return result;
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// Two tables, as PrepareApplication creates, and six field records, as the entry form needs; the
// save form has one field and runs after those six are disposed of. Change this sum together with
// those calls.
std::size_t MinHeapBytes() {
  return 2 * platform::HeapBlockSize(sizeof(forms::FieldTable)) +
         6 * platform::HeapBlockSize(sizeof(forms::FieldRecord));
}

CommandLine ParseCommandLine(std::span<const std::string_view> args) {
  CommandLine result;
  platform::Settings& s = result.settings;
  bool help = false, version = false;
  // An empty verdict accepts the option. Help and version are only noted here, so a bad option
  // after --help still ends as an error.
  const auto handle = [&](int c, const char* optionValue) -> printing::cli::Verdict {
    const std::string_view value = optionValue ? std::string_view(optionValue) : std::string_view();
    switch (c) {
      case 'h':
        help = true;
        break;
      case 'V':
        version = true;
        break;
      case Mouse:
        s.mouse = true;
        break;
      case Quiet:
        s.quiet = true;
        break;
      case Mono:
        s.mono = true;
        break;
      case Printer:
        if (const auto problem = printing::PrinterTargetProblem(value)) return *problem;
        s.printer = std::string(value);
        break;
      case Heap: {
        const std::optional<std::size_t> bytes = ParseBytes(value);
        // The upper bound in the message is MaxHeapBytes written out, 2 to the power 30; keep the
        // two equal.
        if (!bytes)
          return printing::cli::BadValue(
              "--heap",
              "a number of bytes from " + std::to_string(MinHeapBytes()) + " to 1073741824", value);
        s.heapBytes = *bytes;
        break;
      }
      case Drive: {
        // At least three characters means the folder cannot be empty: C= is refused, C=. is
        // accepted. Whether the folder exists is checked in main.
        if (value.size() < 3 || !IsDriveLetter(value[0]) || value[1] != '=')
          return printing::cli::BadValue("--drive", "X=DIR with a drive letter X", value);
        // Clearing bit 0x20 makes an ASCII letter a capital: c is 0x63 and becomes 0x43, C. So c=a
        // and C=b count as the same drive given twice.
        const char letter = static_cast<char>(value[0] & ~0x20);
        if (s.drives.contains(letter)) return std::string("drive ") + letter + ": is given twice";
        s.drives[letter] = std::string(value.substr(2));
        break;
      }
      default:
        break;
    }
    return {};
  };
  const printing::cli::Parsed parsed = printing::cli::Parse(
      {.program = "tessivo", .shortOptions = ShortOptions, .longOptions = Options}, args, handle);
  if (!parsed.error.empty()) return Fail(parsed.error);
  if (!parsed.operands.empty()) {
    return Fail("unexpected argument " + printing::cli::Quoted(parsed.operands.front()) +
                " (Tessivo takes options only)");
  }
  if (help)
    result.action = StartAction::Help;
  else if (version)
    result.action = StartAction::Version;
  return result;
}

std::string UsageText() {
  std::string text =
      R"(Usage: tessivo [--printer TARGET] [--drive X=DIR]... [--mouse] [--quiet] [--mono]
               [--heap BYTES] [-h|--help] [-V|--version]

Prints one-inch address labels with a Print Master picture on an Epson 9-pin
printer. Run it in the folder that holds the picture library (.SDR and .shp).

Options (a long option may be shortened while it stays unambiguous):
  --printer TARGET  where printer port LPT1 goes: a file, a device, or
                    |COMMAND (one command run per print job, e.g. "|lp");
                    default: LPT1.PRN in the start folder
  --drive X=DIR     DOS drive X: stands for folder DIR (repeatable);
                    default: C: is the start folder
  --mouse           use the mouse (a mouse driver is present)
  --quiet           no beeps
  --mono            behave as on a monochrome display
  --heap BYTES      memory for the file picker and the forms (default 4194304;
                    at least @MIN@, which the forms take; the picker needs
                    about 8 KB more to list a folder, and gives up with less)
  -h, --help        show this text and exit
  -V, --version     show the version and exit

Keys in the label form:
  F2  pick the picture library (*.sdr)    F4  list the library's pictures
  F6  load a saved address (*.add)        F10 quit
  Enter, Tab, Down: next field      Shift-Tab, Up: previous field
  Ins: insert or overwrite          Alt-D: clear the field
  Del, Backspace, Home, End, Left, Right: edit the field
  Up in the first field or Down in the last one ends the form; then
  Tessivo checks the entries, offers to save the address ("y" saves)
  and prints. At the picture listing, Ctrl-_ (Ctrl and minus, code 31)
  as the last key makes Tessivo end after the next notice.
  Alt-1 to Alt-0 stand for F1 to F10 where a terminal does not send them.
  Ctrl-C ends Tessivo at once (exit code 255).

When a printer command failed, its last message and the place of its log
(LPT1.LOG in the start folder) are shown on standard error at the end.

The printed stream can be looked at without a printer:
  tessivo-preview PRINTFILE -o OUT.png       the labels as a picture
  tessivo-preview --library NAME.SDR -o SHEET.png   every picture of a library

Exit codes: 0 normal end, 1 terminal or current folder cannot be used (or
--help or --version could not be written), 2 bad command line, 10 form
engine misuse, 255 Ctrl-C.
)";
  // The number depends on structure sizes, so it is put in at run time. The marker must stay in
  // the text: without it find gives npos and replace throws out_of_range.
  text.replace(text.find("@MIN@"), 5, std::to_string(MinHeapBytes()));
  return text;
}

}  // namespace app
