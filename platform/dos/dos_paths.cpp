/*
 * Turns a DOS path into a host path in two stages. ParseDosPath works on the text and the drive
 * state alone and yields a drive with a list of 8.3 parts; ResolveHostPath then walks those parts
 * from the drive's root, replacing each with the host name read from the directory reached so far.
 * Look-ups go through one name table per directory, held in DosState and reread when the
 * directory's stamp has changed. ResolveHostPath needs a path that parsed without error, as it
 * takes the drive's root with at().
 */
#include "platform/dos/dos_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/dos/directories.h"
#include "platform/dos/files.h"
#include "platform/state.h"

namespace platform {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Appends to `out`, so two calls join their steps. Empty steps are dropped: "\A\\B\" gives "A" and
// "B". The pieces are views into `text`, which must outlive them.
void SplitInto(std::string_view text, std::vector<std::string_view>& out) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || IsSeparator(text[i])) {
      if (i > start) out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
}

bool SameStamp(const NameTable& t, const struct stat& st) {
  return t.read && t.dev == st.st_dev && t.ino == st.st_ino && t.mtimeSec == st.st_mtim.tv_sec &&
         t.mtimeNsec == st.st_mtim.tv_nsec;
}

enum class Refresh { Failed, Cached, Read };

// On Failed, `table` is left as it was. The stamp stored is the status taken when the directory
// was opened, before the sweep, so a change made during the sweep differs from it and leads to
// another read.
Refresh RefreshTable(DosState& dos, const std::string& hostDir, bool force, NameTable*& table) {
  HostDirectory dir(hostDir);
  if (!dir.ok()) return Refresh::Failed;
  table = &NameTableFor(dos, dir.status());
  if (!force && SameStamp(*table, dir.status())) return Refresh::Cached;
  std::size_t count = 0;
  std::shared_ptr<std::string> names = dir.Names(count);
  // Needed only as AssignNameKeys' output, one slot per name; the look-ups here use the table
  // itself.
  std::vector<PackedName> keys(count);
  AssignNameKeys(*table, std::move(names), keys);
  StampNames(*table, dir.status());
  return Refresh::Read;
}

// The host name for a DOS name in hostDir; nullptr when there is none, and
// then *readable tells whether hostDir is a directory that could be read.
const std::string* FindHostName(DosState& dos, const std::string& hostDir, std::string_view dosName,
                                bool* readable = nullptr) {
  NameTable* table = nullptr;
  const Refresh r = RefreshTable(dos, hostDir, false, table);
  if (readable) *readable = r != Refresh::Failed;
  if (r == Refresh::Failed) return nullptr;
  const std::string* host = HostNameOf(*table, dosName);
  // A change within the file system's time-stamp granularity leaves the
  // stamp as it was; a miss reads the directory once more to be sure.
  if (!host && r == Refresh::Cached && RefreshTable(dos, hostDir, true, table) == Refresh::Read)
    host = HostNameOf(*table, dosName);
  return host;
}

}  // namespace

HostDirectory::HostDirectory(const std::string& path) {
  fd_ = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  // Once fdopendir succeeds the stream owns the descriptor; until then a failure must close it
  // here.
  if (fstat(fd_, &status_) == 0) dir_ = fdopendir(fd_);
  if (!dir_) {
    close(fd_);
    fd_ = -1;
  }
}

HostDirectory::~HostDirectory() {
  if (dir_) closedir(dir_);  // closes fd_ too
}

// A size of 4096 gives 4096 name bytes and 4096 / 12 = 341 entries; a size of 0 gives the lower
// bounds, 4096 and 64.
HostDirectory::SweepSize HostDirectory::ExpectedSweep() const {
  constexpr std::size_t MaxNameBytes = std::size_t{8} << 20, MaxEntries = std::size_t{1} << 18;
  const auto bytes = static_cast<std::size_t>(std::max<off_t>(status_.st_size, 0));
  return {std::clamp<std::size_t>(bytes, 4096, MaxNameBytes),
          std::clamp<std::size_t>(bytes / 12, 64, MaxEntries)};
}

void HostDirectory::FitSweep(std::string& names) {
  // With 1000 bytes used the limit is 6096, so a 4096-byte buffer stays and an 8 MiB one is
  // shrunk.
  if (names.capacity() > 2 * names.size() + 4096) names.shrink_to_fit();
}

std::shared_ptr<std::string> HostDirectory::Names(std::size_t& count) {
  auto names = std::make_shared<std::string>();
  names->reserve(ExpectedSweep().nameBytes);
  count = 0;
  EachEntry([&](const char* name, unsigned char) {
    names->append(name, std::strlen(name) + 1);
    ++count;
  });
  FitSweep(*names);
  return names;
}

NameTable& NameTableFor(DosState& dos, const struct stat& dirStat) {
  // The ":" keeps device 1, inode 23 apart from device 12, inode 3. A directory not met before
  // gets an empty table, whose `read` is false, so SameStamp fails and it is read.
  return dos.names[std::to_string(dirStat.st_dev) + ":" + std::to_string(dirStat.st_ino)];
}

void StampNames(NameTable& table, const struct stat& dirStat) {
  table.read = true;
  table.dev = dirStat.st_dev;
  table.ino = dirStat.st_ino;
  table.mtimeSec = dirStat.st_mtim.tv_sec;
  table.mtimeNsec = dirStat.st_mtim.tv_nsec;
}

int ParseDosPath(const DosState& dos, std::string_view text, DosPath& out) {
  out = DosPath{};
  out.drive = dos.currentDrive;
  if (text.size() >= 2 && text[1] == ':') {
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return ioerror::PathNotFound;
    out.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    text.remove_prefix(2);
  }
  if (!dos.driveRoots.contains(out.drive)) return ioerror::InvalidDrive;
  std::vector<std::string_view> steps;
  // The current directory's steps go in first, so ".." can climb out of it: in "SUB\DIR",
  // "..\X.TXT" becomes SUB, X.TXT.
  if (text.empty() || !IsSeparator(text.front())) {
    auto cur = dos.currentDirs.find(out.drive);
    if (cur != dos.currentDirs.end()) SplitInto(cur->second, steps);
  }
  SplitInto(text, steps);
  out.endsInSeparator = !text.empty() && IsSeparator(text.back());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string_view step = steps[i];
    if (step == ".") continue;
    if (step == "..") {
      if (!out.parts.empty()) out.parts.pop_back();  // at the root, ".." stays there
      continue;
    }
    auto name = NormaliseDosName(step);
    if (!name) return ioerror::PathNotFound;
    out.parts.push_back(std::move(*name));
  }
  return ioerror::None;
}

int ResolveHostPath(DosState& dos, const DosPath& path, HostPath& out) {
  out = HostPath{};
  std::string dir = dos.driveRoots.at(path.drive);
  // The root itself is reported as existing without a look at the disk.
  if (path.parts.empty()) {
    out.dir = dir;
    out.full = dir;
    out.exists = true;
    return ioerror::None;
  }
  // The last part is left out, since it may be a file yet to be created. A part that names a plain
  // file passes here, but opening it as a directory fails on the next step.
  for (std::size_t i = 0; i + 1 < path.parts.size(); ++i) {
    const std::string* host = FindHostName(dos, dir, path.parts[i]);
    if (!host) return ioerror::PathNotFound;
    dir += "/" + *host;
  }
  bool readable = false;
  const std::string* host = FindHostName(dos, dir, path.parts.back(), &readable);
  if (!readable) return ioerror::PathNotFound;
  out.dir = dir;
  out.exists = host != nullptr;
  out.name = host ? *host : path.parts.back();
  out.full = dir + "/" + out.name;
  return ioerror::None;
}

// Gives an empty string for a path that does not parse; a missing last part still yields a full
// path, ending in the name as given.
std::string ResolveDosPath(std::string_view dosPath) {
  DosState& dos = State().dos;
  DosPath path;
  // A path DOS does not accept names no host file at all.
  if (ParseDosPath(dos, dosPath, path) != ioerror::None) return {};
  HostPath host;
  if (ResolveHostPath(dos, path, host) == ioerror::None) return host.full;
  // A directory on the way is missing: the path as given, under the root.
  std::string full = dos.driveRoots.at(path.drive);
  for (const std::string& part : path.parts) full += "/" + part;
  return full;
}

}  // namespace platform
