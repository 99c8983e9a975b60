// State of the DOS file, directory and printer services.
#pragma once

#include <map>
#include <string>

namespace platform {

struct DosState {
  std::map<char, std::string> driveRoots;   // 'C' -> host directory
  std::map<char, std::string> currentDirs;  // 'C' -> "" or "SUB\DIR"
  char currentDrive = 'C';
  int lastIoError = 0;
  int dosError = 0;
};

void InitDos(DosState& dos, const struct Settings& settings);
void ShutdownDos(DosState& dos);

}  // namespace platform
