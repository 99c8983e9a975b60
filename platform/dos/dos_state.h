// State of the DOS file, directory and printer services.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/dos/dos_entry.h"
#include "platform/dos/dos_names.h"
#include "printing/host/printer_target.h"

namespace platform {

struct DosFile;
struct DirectoryRead;

struct DosState {
  std::map<char, std::string> driveRoots;   // 'C' -> host directory
  std::map<char, std::string> currentDirs;  // 'C' -> "" or "SUB\DIR"
  char currentDrive = 'C';
  int lastIoError = 0;
  int dosError = 0;

  HostUser user;
  // Host directory (device:inode) -> its DOS names, kept for the run so aliases stay stable.
  std::unordered_map<std::string, NameTable> names;
  // The read searches share while a SharedDirectoryRead lives.
  int sharedReads = 0;
  std::shared_ptr<DirectoryRead> sharedRead;
  // Every open file; the flag records a failed write (its replacement is
  // then abandoned at close).
  std::unordered_map<DosFile*, bool> openFiles;
  // LPT1; null before InitDos and after ShutdownDos.
  std::unique_ptr<printing::PrinterTarget> printer;

  // Test hook: after this many more bytes every file write fails (-1: never).
  std::int64_t failWritesAfter = -1;

  bool sigpipeSaved = false;
  void (*savedSigpipe)(int) = nullptr;
  bool sigxfszSaved = false;
  void (*savedSigxfsz)(int) = nullptr;
};

void InitDos(DosState& dos, const struct Settings& settings);
void ShutdownDos(DosState& dos);

// Keeps the first error until LastIoError fetches it.
void SetIoError(DosState& dos, int code);

// Closes every open file; replacements not yet closed are abandoned.
void AbandonOpenFiles(DosState& dos);
// Opens LPT1 on a file, a device or, from its first byte, a "|COMMAND".
void OpenPrinter(DosState& dos, const std::string& target, const std::string& startDir);
// Ends a job in progress (waiting for its command) and closes the channel.
void ClosePrinter(DosState& dos);

}  // namespace platform
