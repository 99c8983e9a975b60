#include "printing/cli/command_line.h"

#include "printing/text/shown_text.h"

namespace printing::cli {

namespace {

// The long option whose val getopt_long reported, when `typed` (a word
// "--NAME[=VALUE]") is a prefix of its name: a bad letter of a cluster is
// reported with the word before it in argv, which may be a long option.
const option* NamedOption(std::span<const option> options, std::string_view name, int val) {
  for (const option& o : options) {
    if (o.name != nullptr && o.val == val && std::string_view(o.name).starts_with(name)) return &o;
  }
  return nullptr;
}

std::string LongOptionProblem(std::span<const option> options, std::string_view word, int val) {
  const std::string_view name = word.substr(2, word.find('=') - 2);
  if (name.empty()) return "unknown option " + EscapeControls(word);
  // getopt_long reports a value given to an option that takes none with the
  // option's val, and an unknown or ambiguous name with 0.
  if (val != 0) {
    if (const option* o = NamedOption(options, name, val))
      return "option --" + std::string(o->name) + " takes no value";
  }
  std::string candidates;
  int matches = 0;
  for (const option& o : options) {
    if (o.name == nullptr || !std::string_view(o.name).starts_with(name)) continue;
    candidates += (matches++ == 0 ? "--" : ", --") + std::string(o.name);
  }
  if (matches > 1) return "option --" + EscapeControls(name) + " is ambiguous (" + candidates + ")";
  return "unknown option --" + EscapeControls(name);
}

std::string LongName(std::span<const option> options, int val) {
  for (const option& o : options) {
    if (o.name != nullptr && o.val == val) return "--" + std::string(o.name);
  }
  return {};
}

std::string ShortName(int letter) {
  if (letter > 0x20 && letter < 0x7F) return std::string("-") + static_cast<char>(letter);
  return "-" + EscapeControls(std::string(1, static_cast<char>(letter)));
}

}  // namespace

Parsed Parse(const Grammar& grammar, std::span<const std::string> args, const Handler& handler) {
  // getopt_long wants a mutable C argument vector with the program first; it
  // reorders the pointers, never the strings.
  std::vector<std::string> words;
  words.reserve(args.size() + 1);
  words.emplace_back(grammar.program);
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  // ':' after any '+' tells a missing value from an unknown option.
  std::string shortOptions(grammar.shortOptions);
  shortOptions.insert(shortOptions.starts_with('+') ? 1 : 0, 1, ':');

  Parsed parsed;
  optind = 0;  // 0 starts glibc's getopt afresh
  opterr = 0;  // the messages are ours
  for (int c; (c = getopt_long(argc, argv.data(), shortOptions.c_str(), grammar.longOptions.data(),
                               nullptr)) != -1;) {
    // The word getopt_long has just passed: a long option, or the cluster
    // of a short one that ended.
    const std::string_view before =
        optind >= 1 && optind <= argc ? argv[static_cast<std::size_t>(optind) - 1] : "";
    if (c == ':') {
      const std::string name =
          before.starts_with("--") ? LongName(grammar.longOptions, optopt) : ShortName(optopt);
      parsed.error = "option " + name + " needs a value";
      return parsed;
    }
    if (c == '?') {
      if (before.starts_with("--") &&
          (optopt == 0 ||
           NamedOption(grammar.longOptions, before.substr(2, before.find('=') - 2), optopt))) {
        parsed.error = LongOptionProblem(grammar.longOptions, before, optopt);
      } else {
        parsed.error = "unknown option " + ShortName(optopt);
      }
      return parsed;
    }
    Verdict verdict = handler(c, optarg);
    if (!verdict.error().empty()) {
      parsed.error = verdict.error();
      return parsed;
    }
    if (verdict.stop()) {
      parsed.stopped = true;
      return parsed;
    }
  }
  for (int i = optind; i < argc; ++i)
    parsed.operands.emplace_back(argv[static_cast<std::size_t>(i)]);
  return parsed;
}

Parsed Parse(const Grammar& grammar, std::span<const std::string_view> args,
             const Handler& handler) {
  const std::vector<std::string> words(args.begin(), args.end());
  return Parse(grammar, std::span<const std::string>(words), handler);
}

std::string BadValue(std::string_view option, std::string_view needs, std::string_view value) {
  return std::string(option) + " needs " + std::string(needs) + ", not " + Quoted(value);
}

std::string Quoted(std::string_view word) { return "\"" + EscapeControls(word) + "\""; }

std::string UsageError(std::string_view program, std::string_view message) {
  const std::string name(program);
  return name + ": " + std::string(message) + "\nTry '" + name + " --help' for more information.\n";
}

}  // namespace printing::cli
