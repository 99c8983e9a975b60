/*
 * Turns one command line of the library tool into a Request and runs the command it names. Parsing
 * collects option values first; help and version are answered next, then the words are matched
 * against CommandTable and the options against what that command accepts. Each of these checks
 * comes before the command is called, so a usage error returns before any command has run. The
 * command's own result becomes the exit status.
 */
#include "tools/library/cli.h"

#include <charconv>
#include <cstring>
#include <optional>
#include <vector>

#include "printing/cli/command_line.h"
#include "printing/library/picture_export.h"
#include "tools/library/commands.h"

namespace library_tool {
namespace {

constexpr const char* ProgramName = "tessivo-library";

// The ranges and picture sizes here are plain text, so a change to WholeNumber's limits,
// MaxExportScale, MaxPrintedScale or CommandTable has to be made here as well.
constexpr const char* UsageText =
    "Usage: tessivo-library COMMAND LIBRARY.SDR [ARGUMENTS] [OPTIONS]\n"
    "\n"
    "Makes and edits Print Master picture libraries: the .SDR index of names\n"
    "and the .SHP file of 88 x 52 dot pictures beside it.\n"
    "\n"
    "Commands:\n"
    "  list LIB              number, name and state of every picture\n"
    "  export LIB N FILE     picture N as FILE.png or FILE.pbm, as it prints\n"
    "  add LIB FILE NAME     a new last picture from an image: PNG, JPEG, GIF,\n"
    "                        BMP, TIFF, WebP, SVG or PBM\n"
    "  replace LIB N FILE    picture N from an image; its name stays\n"
    "  rename LIB N NAME     picture N gets another name\n"
    "  remove LIB N          picture N goes; those after it move up one number\n"
    "  move LIB N M          picture N becomes number M\n"
    "  new LIB               an empty library, LIB.SDR and LIB.SHP\n"
    "\n"
    "Options:\n"
    "  -t, --threshold N  pixels darker than N (0 to 255) become dots\n"
    "                     (default: chosen from the image, Otsu's method)\n"
    "  -d, --dither       grey as a spread of dots (error diffusion)\n"
    "  -i, --invert       light parts become dots (as light as N or lighter)\n"
    "      --fit          stretch the image over all 88 x 52 dots\n"
    "      --alpha RULE   a picture's transparency: 'shape' (the default) takes\n"
    "                     the shape of a one-colour picture from it, 'paper'\n"
    "                     lays every picture over white paper\n"
    "  -s, --scale K      export each dot K times larger: 3K x 5K pixels, the\n"
    "                     shape it prints in (1 to 16), or K x K with --dots\n"
    "                     (1 to 64)\n"
    "      --dots         export one pixel a dot (88 x 52 at --scale 1)\n"
    "  -f, --force        edit a library whose two files disagree or are\n"
    "                     read-only\n"
    "      --no-wait      fail at once while another edit of the library runs\n"
    "  -h, --help         show this text and exit\n"
    "  -V, --version      show the version and exit\n"
    "\n"
    "Names are upper-cased and cut or padded to 16 characters of code page 437.\n"
    "Exit status: 0 done, 1 done with warnings, 2 not done (nothing changed).\n";

// One row holds what RunLibrary needs to check a command line before calling `run`. `args` is an
// exact count: export has 2, so its line is four words, the command, the library, N and FILE.
struct Command {
  const char* name;
  std::size_t args;  // after the library
  int (*run)(const Request&, Io);
  bool edits;    // --force applies
  bool imports;  // the image options apply
  bool exports;  // --scale applies
};

// `new` has no flag set, so --force is refused with it; --no-wait is let through by a test of its
// own in RunLibrary.
constexpr Command CommandTable[] = {
    {"list", 0, List, false, false, false},    {"export", 2, Export, false, false, true},
    {"add", 2, Add, true, true, false},        {"replace", 2, Replace, true, true, false},
    {"rename", 2, Rename, true, false, false}, {"remove", 1, Remove, true, false, false},
    {"move", 2, Move, true, false, false},     {"new", 0, New, false, false, false},
};

// Starts at 256, above the character codes of the short options, because both kinds share one
// switch.
enum LongOnly : int { FitOption = 256, NoWaitOption, DotsOption, AlphaOption };

int UsageError(std::ostream& err, const std::string& message) {
  err << printing::cli::UsageError(ProgramName, message);
  return exit_code::Failed;
}

// Nothing unless the whole text is a number within low and high, both included. For 0 to 255,
// "12x" fails at the x, "300" is out of range, and an empty text, a leading blank or a plus sign
// is refused by from_chars.
std::optional<int> WholeNumber(const char* text, int low, int high) {
  int value = 0;
  const char* end = text + std::strlen(text);
  const auto [at, ec] = std::from_chars(text, end, value);
  if (ec != std::errc() || at != end || value < low || value > high) return std::nullopt;
  return value;
}

// Compares a copy of the last four characters in upper case, so "labels.sdr" passes and the
// caller's name keeps its case.
bool EndsWithSdr(const std::string& name) {
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  for (char& c : end) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return end == ".SDR";
}

// Flushed before the test, since a buffered write to a full disk may fail only when the buffer is
// written out.
int Emit(std::ostream& out, std::ostream& err, const std::string& text, const char* what) {
  out << text;
  out.flush();
  if (!out) {
    err << ProgramName << ": cannot write the " << what << "\n";
    return exit_code::Warnings;
  }
  return exit_code::Done;
}

}  // namespace

int RunLibrary(std::span<const std::string> args, std::ostream& out, std::ostream& err,
               const printing::EditFault& fault) {
  // The last column is the code `handle` receives, which gives -t and --threshold one case. The
  // row of zeros marks the end of the table, as getopt_long expects.
  static const option LongOptionTable[] = {{"threshold", required_argument, nullptr, 't'},
                                           {"dither", no_argument, nullptr, 'd'},
                                           {"invert", no_argument, nullptr, 'i'},
                                           {"fit", no_argument, nullptr, FitOption},
                                           {"alpha", required_argument, nullptr, AlphaOption},
                                           {"scale", required_argument, nullptr, 's'},
                                           {"dots", no_argument, nullptr, DotsOption},
                                           {"force", no_argument, nullptr, 'f'},
                                           {"no-wait", no_argument, nullptr, NoWaitOption},
                                           {"help", no_argument, nullptr, 'h'},
                                           {"version", no_argument, nullptr, 'V'},
                                           {nullptr, 0, nullptr, 0}};

  Request request;
  bool help = false, version = false;
  // Holds the long name even when the short one was typed, so `-t 9` with list is reported as
  // --threshold.
  std::vector<std::string> given;  // the options that were used, for the check below
  // Runs during parsing, when the command is not yet known, so it judges a value by itself;
  // whether the option suits the command is checked once the words are read.
  const auto handle = [&](int c, const char* value) -> printing::cli::Verdict {
    switch (c) {
      case 't': {
        const auto number = WholeNumber(value, 0, 255);
        if (!number) return printing::cli::BadValue("--threshold", "a number from 0 to 255", value);
        request.import.threshold = *number;
        given.emplace_back("--threshold");
        break;
      }
      case 'd':
        request.import.dither = true;
        given.emplace_back("--dither");
        break;
      case 'i':
        request.import.invert = true;
        given.emplace_back("--invert");
        break;
      case FitOption:
        request.import.stretch = true;
        given.emplace_back("--fit");
        break;
      case 's': {
        // Takes the wider limit because --dots may still follow: `--scale 32 --dots` is good in
        // either order. The limit without --dots is checked after parsing.
        const auto number = WholeNumber(value, 1, printing::MaxExportScale);
        if (!number) return printing::cli::BadValue("--scale", "a number from 1 to 64", value);
        request.scale = *number;
        given.emplace_back("--scale");
        break;
      }
      case 'f':
        request.force = true;
        given.emplace_back("--force");
        break;
      case AlphaOption:
        if (std::strcmp(value, "shape") == 0)
          request.import.alpha = printing::AlphaRule::Shape;
        else if (std::strcmp(value, "paper") == 0)
          request.import.alpha = printing::AlphaRule::Paper;
        else
          return printing::cli::BadValue("--alpha", "shape or paper", value);
        given.emplace_back("--alpha");
        break;
      case DotsOption:
        request.pixelPerDot = true;
        given.emplace_back("--dots");
        break;
      case NoWaitOption:
        request.noWait = true;
        given.emplace_back("--no-wait");
        break;
      // Only noted here, so a bad option elsewhere on the line is reported instead of the help
      // text.
      case 'h':
        help = true;
        break;
      case 'V':
        version = true;
        break;
      default:
        break;
    }
    return {};
  };
  // A colon marks a short option that takes a value. The letters have to agree with those in
  // LongOptionTable.
  const printing::cli::Parsed parsed = printing::cli::Parse(
      {.program = ProgramName, .shortOptions = "t:dis:fhV", .longOptions = LongOptionTable}, args,
      handle);
  if (!parsed.error.empty()) return UsageError(err, parsed.error);
  // Comes before the words are looked at, so --help works without a command. With both options
  // given, help wins.
  if (help) return Emit(out, err, UsageText, "help text");
  if (version)
    return Emit(out, err, std::string(ProgramName) + " " TESSIVO_VERSION "\n", "version");

  const std::vector<std::string>& words = parsed.operands;
  if (words.empty()) return UsageError(err, "no command given");
  const Command* command = nullptr;
  for (const Command& c : CommandTable) {
    if (words[0] == c.name) command = &c;
  }
  if (!command) return UsageError(err, "unknown command " + printing::cli::Quoted(words[0]));
  if (words.size() < 2) return UsageError(err, words[0] + ": no library given");
  // Two words are the command and the library. `move LIB 3` has three where 2 + 2 are needed, and
  // the message says "move takes the library and 2 more arguments".
  if (words.size() != command->args + 2)
    return UsageError(
        err,
        words[0] + " takes " +
            (command->args == 0 ? std::string("only the library")
                                : "the library and " + std::to_string(command->args) +
                                      (command->args == 1 ? " more argument" : " more arguments")));
  for (const std::string& option : given) {
    // The last arm takes whatever is not named before it, which is right for the image options; a
    // new option of another kind needs an arm of its own. `list LIB --fit` ends there, finds
    // `imports` false and is refused.
    const bool applies = option == "--no-wait" ? command->edits || command->run == New
                         : option == "--force" ? command->edits
                         : option == "--scale" || option == "--dots" ? command->exports
                                                                     : command->imports;
    if (!applies) return UsageError(err, option + " has no use with " + words[0]);
  }
  // Waits until here because it depends on two options: 32 is refused alone and accepted with
  // --dots.
  if (!request.pixelPerDot && request.scale > printing::MaxPrintedScale)
    return UsageError(err, "--scale takes a number from 1 to 16 (1 to 64 with --dots)");
  if (request.import.dither && request.import.threshold)
    return UsageError(err, "give --threshold or --dither, not both");

  // The picture file is named after the index; any other file given as the
  // index would have the edit written into the wrong files.
  if (command->run != New && !EndsWithSdr(words[1]))
    return UsageError(err,
                      printing::cli::Quoted(words[1]) + ": a library is given by its .SDR index");

  request.command = words[0];
  request.library = words[1];
  // The size check above guarantees two words, so the range is valid, and empty for list and new.
  // Numbers are passed on as text: `export LIB 3 a.png` gives "3" and "a.png", with the 3 not yet
  // checked.
  request.args.assign(words.begin() + 2, words.end());
  return command->run(request, Io{out, err, fault});
}

}  // namespace library_tool
