// The command line of tessivo-merge.
#pragma once

#include <string>
#include <vector>

#include "printing/labels/text_drawing.h"
#include "tools/merge/address_input.h"

namespace merge {

namespace exit_code {
inline constexpr int Printed = 0, PrintedWithWarnings = 1, BadInput = 2, PrinterFailed = 3;
}

struct Options {
  std::string library;
  int picture = 0;  // 0: none given
  int count = 1;
  std::string printer;  // empty: LPT1.PRN in the current folder
  std::string output;   // a file the job is written to instead, truncated
  std::string preview;  // a drawing of the job instead, .pdf or .png
  std::string stock;
  std::string templates;  // a folder of templates before the installed ones
  // How --preview draws the text: the printer's table and draft or outline.
  printing::Charset charset = printing::Charset::Cp437;
  printing::TextStyle text = printing::TextStyle::Draft;
  bool textGiven = false;
  bool dryRun = false;
  bool quiet = false;
  InputSettings input;
  std::vector<std::string> files;
};

enum class Action { Run, Help, Version, Error };

struct CommandLine {
  Action action = Action::Run;
  Options options;
  std::string error;  // for Action::Error: one line, without the program name
};

// args without the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

extern const char* const UsageText;
extern const char* const VersionText;

}  // namespace merge
