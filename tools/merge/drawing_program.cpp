#include "tools/merge/drawing_program.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "tools/merge/options.h"

namespace merge {

namespace {

constexpr const char* DrawingProgram = "tessivo-merge-preview";

}  // namespace

bool WantsPreview(const std::vector<std::string>& args) {
  const CommandLine cl = ParseCommandLine(args);
  return cl.action == Action::Run && !cl.options.preview.empty();
}

int RunDrawingProgram(char** argv, std::ostream& err) {
  // Found from where this program is, never from the environment: the
  // drawing program is part of the same build or install.
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    err << "tessivo-merge: --preview: where this program lies cannot be found: " << ec.message()
        << "\n";
    return exit_code::PrinterFailed;
  }
  const std::filesystem::path folder = self.parent_path();
  const std::filesystem::path candidates[] = {
      folder / DrawingProgram,
      (folder / TESSIVO_MERGE_DRAWING_DIR / DrawingProgram).lexically_normal()};
  int error = ENOENT;
  for (const std::filesystem::path& program : candidates) {
    execv(program.c_str(), argv);
    // ENOENT: try the next place; any other failure is the one to tell.
    if (errno != ENOENT) {
      error = errno;
      break;
    }
  }
  err << "tessivo-merge: --preview needs the drawing program " << candidates[1].string() << ": "
      << std::strerror(error) << "\n";
  return exit_code::PrinterFailed;
}

}  // namespace merge
