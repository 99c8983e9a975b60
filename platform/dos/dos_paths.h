// DOS paths over the mapped drive directories. A DOS path names a host file
// only inside its drive's directory: ".." stops at the drive's root and every
// step is a host name read from the directory above it.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos_state.h"

namespace platform {

struct DosPath {
  char drive = 'C';
  std::vector<std::string> parts;  // from the drive's root, names cut to 8.3, case as given
  bool endsInSeparator = false;
};

// Drive, current directory, "\" or "/", "." and "..". Errors: 15 for a
// drive that is not mapped, 3 for a step DOS does not accept as a name.
int ParseDosPath(const DosState& dos, std::string_view text, DosPath& out);

struct HostPath {
  std::string dir;      // host directory that holds the last part
  std::string name;     // its host name; as given when it does not exist
  std::string full;     // dir + "/" + name, or the drive's root
  bool exists = false;  // the last part names an entry of dir
};

// Every part but the last must name a directory (else 3); the last is looked
// up without regard to case, aliases included.
int ResolveHostPath(DosState& dos, const DosPath& path, HostPath& out);

// An open host directory.
class HostDirectory {
 public:
  explicit HostDirectory(const std::string& path);
  ~HostDirectory();
  HostDirectory(const HostDirectory&) = delete;
  HostDirectory& operator=(const HostDirectory&) = delete;

  bool ok() const { return dir_ != nullptr; }
  int fd() const { return fd_; }
  const struct stat& status() const { return status_; }
  // What to reserve for one sweep: on the usual file systems the size of a
  // directory is at least the length of its names, and every entry takes
  // at least 12 bytes of it. Kept within bounds, as a directory that once
  // had many entries stays large; where the file system gives less, the
  // buffers grow as usual.
  struct SweepSize {
    std::size_t nameBytes, entries;
  };
  SweepSize ExpectedSweep() const;
  // Gives back what a sweep reserved well beyond what it used, as the
  // names are kept in the name table.
  static void FitSweep(std::string& names);
  // One sweep, in the order the directory returns them, each name ended by
  // a zero byte; "." and ".." left out. Sets count to the number of names.
  std::shared_ptr<std::string> Names(std::size_t& count);
  // The same sweep, each name with the entry type the directory gives
  // (DT_UNKNOWN where it gives none).
  template <typename F>
  void EachEntry(F&& f) {
    if (!dir_) return;
    rewinddir(dir_);
    while (const dirent* e = readdir(dir_)) {
      const char* n = e->d_name;
      if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
      f(n, e->d_type);
    }
  }

 private:
  DIR* dir_ = nullptr;
  int fd_ = -1;
  struct stat status_ {};
};

// The name table of the directory with this status; tables are kept by
// device and inode, so two host paths to one directory share their names.
NameTable& NameTableFor(DosState& dos, const struct stat& dirStat);
// Records that the table was read in full when the directory had dirStat.
void StampNames(NameTable& table, const struct stat& dirStat);

}  // namespace platform
