// The command line: it sets up the platform only (printer target, drives,
// mouse, bell, display, heap); the label program itself reads no options.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/settings.h"

namespace app {

enum class StartAction { Run, Help, Version, Error };

struct CommandLine {
  StartAction action = StartAction::Run;
  platform::Settings settings;
  std::string error;  // one line, for StartAction::Error
};

// args without the program name. Touches neither the terminal nor the file
// system (only getopt_long's own variables, which it starts afresh).
CommandLine ParseCommandLine(std::span<const std::string_view> args);

// The least --heap the program runs with: what the forms take. The picker
// needs more to list a folder; with less it gives up, as it did on DOS.
std::size_t MinHeapBytes();

std::string UsageText();
inline constexpr std::string_view VersionText = "Tessivo 1.0";

}  // namespace app
