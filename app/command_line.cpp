#include "app/command_line.h"

#include <charconv>
#include <optional>

namespace app {

namespace {

// The heap stands for DOS memory; a tiny one is allowed on purpose (the
// picker then reports that memory ran out), a huge one is refused.
inline constexpr std::size_t MinHeapBytes = 1;
inline constexpr std::size_t MaxHeapBytes = std::size_t{1} << 30;

std::optional<std::size_t> ParseBytes(std::string_view text) {
  std::size_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  if (value < MinHeapBytes || value > MaxHeapBytes) return std::nullopt;
  return value;
}

// The message repeats what the user typed; a control character in it (a
// newline, an escape) is shown as "?" so the error stays one plain line.
CommandLine Fail(std::string message) {
  for (char& c : message) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '?';
  }
  CommandLine result;
  result.action = StartAction::Error;
  result.error = std::move(message);
  return result;
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> args) {
  CommandLine result;
  platform::Settings& s = result.settings;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view option = args[i];
    std::optional<std::string_view> inlineValue;
    if (const std::size_t eq = option.find('=');
        option.starts_with("--") && eq != std::string_view::npos) {
      inlineValue = option.substr(eq + 1);
      option = option.substr(0, eq);
    }
    const bool takesValue = option == "--printer" || option == "--drive" || option == "--heap";
    if (!takesValue && inlineValue)
      return Fail("option " + std::string(option) + " takes no value");
    std::string_view value;
    if (takesValue) {
      if (inlineValue) {
        value = *inlineValue;
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        return Fail("option " + std::string(option) + " needs a value");
      }
    }

    if (option == "--help") {
      result.action = StartAction::Help;
    } else if (option == "--version") {
      if (result.action != StartAction::Help) result.action = StartAction::Version;
    } else if (option == "--mouse") {
      s.mouse = true;
    } else if (option == "--quiet") {
      s.quiet = true;
    } else if (option == "--mono") {
      s.mono = true;
    } else if (option == "--printer") {
      if (value.empty()) return Fail("--printer needs a file, a device or |COMMAND");
      s.printer = std::string(value);
    } else if (option == "--heap") {
      const std::optional<std::size_t> bytes = ParseBytes(value);
      if (!bytes)
        return Fail("--heap needs a number of bytes from 1 to 1073741824, not \"" +
                    std::string(value) + "\"");
      s.heapBytes = *bytes;
    } else if (option == "--drive") {
      if (value.size() < 3 || !IsDriveLetter(value[0]) || value[1] != '=') {
        return Fail("--drive needs X=DIR with a drive letter X, not \"" + std::string(value) +
                    "\"");
      }
      const char letter = static_cast<char>(value[0] & ~0x20);
      if (s.drives.contains(letter))
        return Fail(std::string("drive ") + letter + ": is given twice");
      s.drives[letter] = std::string(value.substr(2));
    } else if (option.starts_with("-")) {
      return Fail("unknown option " + std::string(option));
    } else {
      return Fail("unexpected argument \"" + std::string(option) +
                  "\" (Tessivo takes options only)");
    }
  }
  return result;
}

std::string UsageText() {
  return R"(Usage: tessivo [--printer TARGET] [--drive X=DIR]... [--mouse] [--quiet] [--mono]
               [--heap BYTES] [--help] [--version]

Prints one-inch address labels with a Print Master picture on an Epson 9-pin
printer. Run it in the folder that holds the picture library (.SDR and .shp).

Options:
  --printer TARGET  where printer port LPT1 goes: a file, a device, or
                    |COMMAND (one command run per print job, e.g. "|lp");
                    default: LPT1.PRN in the start folder
  --drive X=DIR     DOS drive X: stands for folder DIR (repeatable);
                    default: C: is the start folder
  --mouse           use the mouse (a mouse driver is present)
  --quiet           no beeps
  --mono            behave as on a monochrome display
  --heap BYTES      memory for the file picker and the forms (default 4194304)
  --help            show this text and exit
  --version         show the version and exit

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

The printed stream can be looked at without a printer:
  tessivo-preview PRINTFILE -o OUT.png       the labels as a picture
  tessivo-preview --library NAME.SDR -o SHEET.png   every picture of a library

Exit codes: 0 normal end, 1 terminal or current folder cannot be used,
2 bad command line, 10 form engine misuse, 255 Ctrl-C.
)";
}

}  // namespace app
