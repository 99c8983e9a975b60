// What keeps a library whole while programs edit it: one writer at a time
// (a lock file beside the index), and an intent file that names the files of
// an edit between its renames, so that an edit cut off there can be undone.
//
// Beside the index NAME.SDR, with PICT.shp its picture file:
//   .NAME.SDR.lock     locked (flock) by every edit from its read to its end
//   .NAME.SDR.intent   present only while an edit renames its files
//   .NAME.SDR.XXXXXX, .PICT.shp.XXXXXX   the new files and the old ones kept
//                      for an undo; left over only by an edit cut off
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "printing/library/library_files.h"

namespace printing {

// The steps of an edit where a test can make it fail (or stop it): the
// errno that step is to fail with for that file, or 0 to let it run.
enum class EditStep { Create, Write, Sync, Backup, Intent, Rename, Commit };
using EditFault = std::function<int(EditStep, const std::filesystem::path&)>;

// The index a name leads to, links followed: the name the lock, the intent
// and the new files go by, whatever name a program was given.
std::filesystem::path RealIndexPath(const std::filesystem::path& given);

std::filesystem::path LockFileOf(const std::filesystem::path& indexPath);
std::filesystem::path IntentFileOf(const std::filesystem::path& indexPath);

enum class LockWait {
  Never,    // fail at once when another program holds it
  Brief,    // give up after a few seconds (a reader that can go on without it)
  Forever,  // wait as long as it takes
};

// An exclusive lock on a library, released when this goes.
class LibraryLock {
 public:
  // `waiting` is called once when the lock is not had within a second.
  static std::optional<LibraryLock> Take(const std::filesystem::path& indexPath, LockWait wait,
                                         std::string& error,
                                         const std::function<void()>& waiting = {});
  LibraryLock(LibraryLock&&) = default;
  LibraryLock& operator=(LibraryLock&&) = default;

 private:
  explicit LibraryLock(FileHandle fd) : fd_(std::move(fd)) {}
  FileHandle fd_;
};

// One file an edit replaces: the new content waits in `temp`, the old one
// in `backup` (empty when the file is new).
struct IntentStep {
  std::string target, temp, backup;  // names in the library's folder
  friend bool operator==(const IntentStep&, const IntentStep&) = default;
};

std::string FormatIntent(const std::vector<IntentStep>& steps);
// Nothing for text that is not an intent of the library whose index is
// `indexName`: a target other than the index or its picture file (in any
// case), or a kept file not named after its target, is refused, so that a
// file planted there cannot have other files renamed.
std::optional<std::vector<IntentStep>> ParseIntent(std::string_view text,
                                                   const std::string& indexName);

// Puts back the library as it was before an edit whose intent file was left
// (the edit was cut off between its renames): each file renamed back from
// what was kept of it, or removed if the edit made it. The caller holds the
// lock. True when there was nothing to undo or the undo worked.
bool UndoInterruptedEdit(const std::filesystem::path& indexPath, std::string& error);

// Removes what an edit cut off left: new and kept files beside the index.
// The caller holds the lock and has undone any interrupted edit.
void RemoveLeftovers(const std::filesystem::path& indexPath);

// For a reader: when an intent file is there, takes the lock (waiting as
// `wait` says), undoes the interrupted edit and releases it. True when the
// library is whole now (or was); `error` tells why not.
bool FinishInterruptedEdit(const std::filesystem::path& indexPath, LockWait wait,
                           std::string& error);

}  // namespace printing
