/*
 * Drives the command-line parser and the usage text through tables of cases. Each parser case is a
 * list of words without the program name, passed through Parse and judged on the action that comes
 * back: accepted lines must also leave the right settings, refused ones an error text with a given
 * part in it. The two tables meet at the limits, for instance the smallest heap size in one and
 * one byte less in the other. Nothing is shared between cases, so their order does not matter, but
 * some of their words are views into strings local to the test.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using app::StartAction;

// Every word is followed by a space, the last one too, so {"--heap", "0"} gives "--heap 0 ". A
// word that holds spaces itself looks like several in the trace.
std::string Joined(const std::vector<std::string_view>& args) {
  std::string s;
  for (std::string_view a : args) s += std::string(a) + " ";
  return s;
}

app::CommandLine Parse(const std::vector<std::string_view>& args) {
  return app::ParseCommandLine(args);
}

TEST(ParseCommandLine, OptionsSetThePlatformUp) {
  // Taken from MinHeapBytes() so that the case follows the limit when it changes. The table keeps
  // only a view of this string, so it has to live until the loop is done.
  const std::string minHeap = "--heap=" + std::to_string(app::MinHeapBytes());
  const struct {
    std::vector<std::string_view> args;
    StartAction action;
    // Judges the settings alone. The Help and Version cases accept whatever settings come back, as
    // only their action counts.
    std::function<bool(const platform::Settings&)> holds;
  } cases[] = {
      {{},
       StartAction::Run,
       [](const auto& s) {
         // Without any words each switch is off and no printer or drive is set. The default heap
         // size is not checked here.
         return s.printer.empty() && s.drives.empty() && !s.mouse && !s.quiet && !s.mono;
       }},
      {{"--printer", "out.prn"},
       StartAction::Run,
       [](const auto& s) { return s.printer == "out.prn"; }},
      {{"--printer=|lp -d epson"},
       StartAction::Run,
       [](const auto& s) { return s.printer == "|lp -d epson"; }},
      {{"--drive", "c=/tmp/labels", "--drive=A=/mnt"},
       StartAction::Run,
       [](const auto& s) {
         // The letters are stored as capitals: "c=/tmp/labels" is found under 'C'. The size comes
         // first because at() throws for a letter that is not there.
         return s.drives.size() == 2 && s.drives.at('C') == "/tmp/labels" &&
                s.drives.at('A') == "/mnt";
       }},
      {{"--drive", "D=/a=b"},
       StartAction::Run,
       [](const auto& s) { return s.drives.at('D') == "/a=b"; }},
      {{"--mouse", "--quiet", "--mono"},
       StartAction::Run,
       [](const auto& s) { return s.mouse && s.quiet && s.mono; }},
      {{"--heap", "65536"}, StartAction::Run, [](const auto& s) { return s.heapBytes == 65536; }},
      {{minHeap},
       StartAction::Run,
       [](const auto& s) { return s.heapBytes == app::MinHeapBytes(); }},
      {{"--version"}, StartAction::Version, [](const auto&) { return true; }},
      {{"--help", "--version"}, StartAction::Help, [](const auto&) { return true; }},
      {{"--version", "--help"}, StartAction::Help, [](const auto&) { return true; }},
      {{"--mono", "--help"}, StartAction::Help, [](const auto&) { return true; }},
      {{"-h"}, StartAction::Help, [](const auto&) { return true; }},
      {{"-V"}, StartAction::Version, [](const auto&) { return true; }},
      {{"-Vh"}, StartAction::Help, [](const auto&) { return true; }},
      // Unambiguous prefixes of the long options.
      {{"--vers"}, StartAction::Version, [](const auto&) { return true; }},
      {{"--hel"}, StartAction::Help, [](const auto&) { return true; }},
      {{"--hea", "5120"}, StartAction::Run, [](const auto& s) { return s.heapBytes == 5120; }},
      {{"--pr=lp.out", "--d", "b=/srv"},
       StartAction::Run,
       [](const auto& s) { return s.printer == "lp.out" && s.drives.at('B') == "/srv"; }},
      {{"--mou", "--mon", "--q"},
       StartAction::Run,
       [](const auto& s) { return s.mouse && s.quiet && s.mono; }},
      // A value is the next word whatever it looks like.
      {{"--printer", "-x"}, StartAction::Run, [](const auto& s) { return s.printer == "-x"; }},
      {{"--printer", "--help"},
       StartAction::Run,
       [](const auto& s) { return s.printer == "--help"; }},
      // "--" ends the options; nothing after it is left over.
      {{"--quiet", "--"}, StartAction::Run, [](const auto& s) { return s.quiet; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    const app::CommandLine result = Parse(c.args);
    // Streams the parser's own message, so a case refused by mistake shows the reason.
    EXPECT_EQ(result.action, c.action) << result.error;
    EXPECT_TRUE(c.holds(result.settings));
  }
}

TEST(ParseCommandLine, BadOptionsAreOneLineErrors) {
  // One byte below what the table above accepts; together the two cases fix the limit exactly.
  // This string too must outlive the views in the table.
  const std::string belowMin = std::to_string(app::MinHeapBytes() - 1);
  const struct {
    std::vector<std::string_view> args;
    // A part of the message, not all of it, so the wording around it may change. Where a case has
    // escaped quotes, the message must show the word in quotes.
    std::string_view mentions;
  } cases[] = {
      {{"--frobnicate"}, "--frobnicate"},
      {{"-x"}, "-x"},
      {{"SAMPLE.SDR"}, "SAMPLE.SDR"},
      {{"--printer"}, "--printer"},
      {{"--printer="}, "--printer"},
      {{"--printer", "|"}, "needs a command after the |"},  // would print nothing, "printed"
      {{"--printer=|  "}, "needs a command after the |"},
      {{"--heap"}, "--heap"},
      {{"--heap", "0"}, "\"0\""},
      // Less than the forms take is refused here, not by the form engine's stop.
      {{"--heap", belowMin}, "a number of bytes from "},
      {{"--heap", "12k"}, "\"12k\""},
      {{"--heap", "-5"}, "\"-5\""},
      {{"--heap", "99999999999999999999999"}, "--heap"},
      {{"--heap", "2147483648"}, "--heap"},
      {{"--drive", "C"}, "\"C\""},
      {{"--drive", "C="}, "\"C=\""},
      {{"--drive", "1=/tmp"}, "\"1=/tmp\""},
      {{"--drive", "CD=/tmp"}, "\"CD=/tmp\""},
      {{"--drive", "C=/a", "--drive", "c=/b"}, "C:"},
      {{"--mono=yes"}, "--mono"},
      {{"--help", "--bogus"}, "--bogus"},
      {{"--heap", "1\n2"}, "\"1\\x0A2\""},  // a newline typed into a value
      {{"--\x1b[2Jx"}, "--\\x1B[2Jx"},      // an escape cannot reach the terminal
      {{"--h"}, "ambiguous (--heap, --help)"},
      {{"--mo", "--quiet"}, "ambiguous (--mouse, --mono)"},
      {{"--pri"}, "--printer needs a value"},  // a prefix is named in full
      {{"--vers=2"}, "--version takes no value"},
      {{"-hx"}, "-x"},
      {{"--", "--help"}, "\"--help\""},           // after "--" an option is a word
      {{"SAMPLE.SDR", "--mouse"}, "SAMPLE.SDR"},  // reported where it stands
      {{"-"}, "\"-\""},
      {{"--=x"}, "--=x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    const app::CommandLine result = Parse(c.args);
    EXPECT_EQ(result.action, StartAction::Error);
    EXPECT_NE(result.error.find(c.mentions), std::string::npos) << result.error;
    // The escaped form found above does not rule out that the raw byte is there as well, hence
    // these two searches. They also mean that the message carries no line end of its own, not even
    // a last one.
    EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;
    EXPECT_EQ(result.error.find('\x1b'), std::string::npos) << result.error;
  }
}

TEST(UsageText, NamesEveryOptionTheKeysAndThePreview) {
  const std::string usage = app::UsageText();
  // A plain substring search against a list kept by hand: a new option or key is only covered once
  // it is added here.
  for (const char* word :
       {"--printer", "--drive", "--mouse", "--quiet", "--mono", "--heap", "--help", "--version",
        "F2", "F4", "F6", "F10", "Alt-1 to Alt-0", "tessivo-preview"}) {
    SCOPED_TRACE(word);
    EXPECT_NE(usage.find(word), std::string::npos);
  }
}

}  // namespace
