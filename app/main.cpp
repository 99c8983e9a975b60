// tessivo: the label program. The options only set up the platform (printer
// target, drives, mouse, bell, display, heap); they are read before the
// terminal is touched, so a bad one leaves the terminal as it was.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/command_line.h"
#include "app/label_cycle.h"
#include "picker/picker.h"
#include "platform/state.h"
#include "platform/terminal/terminal_backend.h"

namespace {

int UsageError(const std::string& message) {
  std::cerr << "tessivo: " << message << "\nTry 'tessivo --help' for more information.\n";
  return 2;
}

// --help and --version succeed only when their text has really been written
// (not to a full disk or a closed standard output).
int WriteAnswer(std::string_view text, std::string_view what) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (std::fflush(stdout) == 0 && written) return 0;
  const int err = errno;
  std::cerr << "tessivo: " << what << " cannot be written to standard output"
            << (err != 0 ? std::string(": ") + std::strerror(err) : std::string()) << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  app::CommandLine commandLine = app::ParseCommandLine(args);
  switch (commandLine.action) {
    case app::StartAction::Help:
      return WriteAnswer(app::UsageText(), "the help text");
    case app::StartAction::Version:
      return WriteAnswer(std::string(app::VersionText) + "\n", "the version");
    case app::StartAction::Error:
      return UsageError(commandLine.error);
    case app::StartAction::Run:
      break;
  }

  platform::Settings& settings = commandLine.settings;
  std::error_code ec;
  for (const auto& [letter, dir] : settings.drives) {
    if (!std::filesystem::is_directory(dir, ec)) {
      return UsageError(std::string("--drive ") + letter + "=" + dir + ": no such folder");
    }
  }
  // Drive C: and the printer file default to the start folder; without one
  // (it was removed under the shell) they would fall back on the root.
  const std::filesystem::path startDir = std::filesystem::current_path(ec);
  if (ec) {
    std::cerr << "tessivo: the current folder cannot be used: " << ec.message() << "\n";
    return 1;
  }
  settings.startDir = startDir.string();

  std::string error;
  std::unique_ptr<platform::Backend> backend = platform::OpenTerminalBackend(settings, error);
  if (!backend) {
    // The message already names the program.
    std::cerr << error << "\n";
    return 1;
  }
  platform::InitPlatform(settings, std::move(backend), false);
  // The form engine starts with no tables: its state record is value-initialised.
  picker::InitPicker();
  app::StartApplication();
  app::RunMainLoop();
}
