/*
 * Sets up and ends the state of the DOS services. InitDos clears the state, maps drive letters to
 * host directories, ignores two signals and opens the printer; ShutdownDos drops the open files,
 * closes the printer and puts the signal handlers back.
 */
#include "platform/dos/dos_state.h"

#include <unistd.h>

#include <cctype>
#include <csignal>
#include <filesystem>

#include "platform/settings.h"

namespace platform {

namespace {

// Works on the text only, without touching the disk: "../data/" on base "/home/me" gives
// "/home/data". A lone "/" is kept.
std::string HostDirectory(const std::string& dir, const std::filesystem::path& base) {
  std::filesystem::path p(dir);
  if (p.is_relative()) p = base / p;
  std::string out = p.lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string StartDirectory(const Settings& settings) {
  if (!settings.startDir.empty()) return HostDirectory(settings.startDir, "/");
  std::error_code ec;
  const auto cwd = std::filesystem::current_path(ec);
  return ec ? std::string("/") : HostDirectory(cwd.string(), "/");
}

}  // namespace

void InitDos(DosState& dos, const Settings& settings) {
  // This also clears the saved signal handlers, so ShutdownDos must run before a second call.
  dos = DosState{};
  const std::string start = StartDirectory(settings);
  for (const auto& [letter, dir] : settings.drives) {
    const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (drive < 'A' || drive > 'Z') continue;
    dos.driveRoots[drive] = HostDirectory(dir, start);
    dos.currentDirs[drive] = "";
  }
  // Drive C gets the start directory when the settings give none, so the current drive set below
  // has a root.
  if (!dos.driveRoots.contains('C')) {
    dos.driveRoots['C'] = start;
    dos.currentDirs['C'] = "";
  }
  dos.currentDrive = 'C';
  dos.user = CurrentHostUser();
  // A printer command that goes away, or a file that reaches the size limit,
  // must give a write error, not end us with the terminal left raw.
  dos.savedSigpipe = std::signal(SIGPIPE, SIG_IGN);
  dos.sigpipeSaved = dos.savedSigpipe != SIG_ERR;
  dos.savedSigxfsz = std::signal(SIGXFSZ, SIG_IGN);
  dos.sigxfszSaved = dos.savedSigxfsz != SIG_ERR;
  OpenPrinter(dos, settings.printer, start);
}

void ShutdownDos(DosState& dos) {
  AbandonOpenFiles(dos);
  ClosePrinter(dos);
  // Restored after the printer is closed, so a command gone by then cannot end the process through
  // SIGPIPE.
  if (dos.sigpipeSaved) std::signal(SIGPIPE, dos.savedSigpipe);
  dos.sigpipeSaved = false;
  if (dos.sigxfszSaved) std::signal(SIGXFSZ, dos.savedSigxfsz);
  dos.sigxfszSaved = false;
}

void SetIoError(DosState& dos, int code) {
  if (dos.lastIoError == 0) dos.lastIoError = code;
}

}  // namespace platform
