#include "platform/dos/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/dos/dos_paths.h"
#include "platform/dos/temp_files.h"
#include "platform/state.h"
#include "printing/host/replace_by_rename.h"
#include "printing/host/write_all.h"

namespace platform {

namespace {

// The longest full DOS path (the picker hands back up to 80 characters). A
// longer name is refused at open rather than cut, since a cut name could
// name another file.
constexpr std::size_t MaxNameLength = 80;
constexpr int SeekError = 25;

DosState& Dos() { return State().dos; }

int DosErrorOf(int err, int fallback) {
  switch (err) {
    case ENOENT:
      return ioerror::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return ioerror::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
      return ioerror::AccessDenied;
    case EMFILE:
    case ENFILE:
      return ioerror::TooManyOpenFiles;
    default:
      return fallback;
  }
}

void Fail(int code) { SetIoError(Dos(), code); }

// The whole record or as much as the file holds; interruptions resume it.
std::size_t ReadAll(int fd, void* buffer, std::size_t size) {
  auto* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void Forget(DosFile& f) {
  Dos().openFiles.erase(&f);
  f.fd = -1;
  f.isOpen = false;
  f.writable = false;
  f.hostPath.clear();
  ForgetTempFile(f.tempPath);
  f.tempPath.clear();
}

// Releases the host file; a replacement that was not committed goes away.
void Abandon(DosFile& f) {
  if (f.fd >= 0) close(f.fd);
  if (!f.tempPath.empty()) unlink(f.tempPath.c_str());
  Forget(f);
}

void Opened(DosFile& f, int fd, bool writable, std::string hostPath, std::string tempPath) {
  f.fd = fd;
  f.isOpen = true;
  f.writable = writable;
  f.hostPath = std::move(hostPath);
  f.tempPath = std::move(tempPath);
  RegisterTempFile(f.tempPath);
  Dos().openFiles[&f] = false;
}

// Parses and resolves the bound name; 0 or the DOS error.
int Locate(DosFile& f, HostPath& host) {
  if (f.name.size() > MaxNameLength) return ioerror::PathNotFound;
  DosPath path;
  if (const int e = ParseDosPath(Dos(), f.name, path)) return e;
  if (path.parts.empty()) return ioerror::AccessDenied;  // the drive's root directory
  if (path.endsInSeparator) return ioerror::PathNotFound;
  return ResolveHostPath(Dos(), path, host);
}

void OpenExisting(DosFile& f, std::size_t recordSize, bool forWriting) {
  if (f.isOpen) CloseFile(f);
  f.recordSize = std::max<std::size_t>(recordSize, 1);
  if (f.name.empty()) {
    // No name: an empty file, as the run time gives for an unnamed file.
    const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail(DosErrorOf(errno, ioerror::AccessDenied));
    return Opened(f, fd, false, "/dev/null", {});
  }
  HostPath host;
  if (const int e = Locate(f, host)) return Fail(e);
  if (!host.exists) return Fail(ioerror::FileNotFound);
  struct stat st {};
  if (stat(host.full.c_str(), &st) != 0) return Fail(DosErrorOf(errno, ioerror::FileNotFound));
  // Devices, pipes and directories are refused before they are opened, so
  // that nothing can block on them.
  if (!S_ISREG(st.st_mode)) return Fail(ioerror::AccessDenied);
  if (forWriting && !PermitsWriting(StatusOf(st), Dos().user)) return Fail(ioerror::AccessDenied);
  const int fd =
      open(host.full.c_str(), (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return Fail(DosErrorOf(errno, ioerror::AccessDenied));
  // The entry may have been swapped between the check and the open.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Fail(ioerror::AccessDenied);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  Opened(f, fd, forWriting, host.full, {});
}

}  // namespace

DosFile::~DosFile() {
  // Only an open file touches the service state: a closed one may outlive it.
  if (isOpen) Abandon(*this);
}

void AssignFile(DosFile& f, std::string_view dosName) { f.name = std::string(dosName); }

void OpenFile(DosFile& f, std::size_t recordSize) { OpenExisting(f, recordSize, true); }

void OpenFileForReading(DosFile& f, std::size_t recordSize) { OpenExisting(f, recordSize, false); }

void CreateFile(DosFile& f, std::size_t recordSize) {
  if (f.isOpen) CloseFile(f);
  f.recordSize = std::max<std::size_t>(recordSize, 1);
  if (f.name.empty()) return Fail(ioerror::FileNotFound);
  HostPath host;
  if (const int e = Locate(f, host)) return Fail(e);
  std::string target = host.full;
  mode_t mode = 0666 & ~Dos().user.umask;
  struct stat st {};
  const bool replacing = host.exists && stat(host.full.c_str(), &st) == 0;
  if (replacing) {
    if (!S_ISREG(st.st_mode) || !PermitsWriting(StatusOf(st), Dos().user))
      return Fail(ioerror::AccessDenied);
    // A link is kept: the file it leads to is the one replaced.
    char real[PATH_MAX];
    if (realpath(host.full.c_str(), real) == nullptr)
      return Fail(DosErrorOf(errno, ioerror::AccessDenied));
    target = real;
    mode = st.st_mode & 07777;
  } else if (host.exists) {
    return Fail(ioerror::AccessDenied);  // a link that leads nowhere
  }
  std::string temp;
  const int fd = printing::CreateTemporaryBeside(target, ".tessivo-", mode, temp);
  if (fd < 0) return Fail(DosErrorOf(errno, ioerror::AccessDenied));
  // Keeping another owner needs privilege; without it the replacement is ours.
  if (replacing && fchown(fd, st.st_uid, st.st_gid) != 0) errno = 0;
  Opened(f, fd, true, target, temp);
}

void ReadRecord(DosFile& f, void* record) {
  if (!f.isOpen) return Fail(ioerror::FileNotOpen);
  if (ReadAll(f.fd, record, f.recordSize) < f.recordSize) Fail(ioerror::DiskReadError);
}

void WriteRecord(DosFile& f, const void* record) {
  if (!f.isOpen) return Fail(ioerror::FileNotOpen);
  if (!f.writable) return Fail(ioerror::AccessDenied);
  DosState& dos = Dos();
  std::size_t allowed = f.recordSize;
  if (dos.failWritesAfter >= 0) {
    allowed = std::min<std::size_t>(allowed, static_cast<std::size_t>(dos.failWritesAfter));
    dos.failWritesAfter -= static_cast<std::int64_t>(allowed);
  }
  if (printing::WriteAll(f.fd, record, allowed) < f.recordSize) {
    dos.openFiles[&f] = true;
    Fail(ioerror::DiskWriteError);
  }
}

void SeekRecord(DosFile& f, std::int64_t index) {
  if (!f.isOpen) return Fail(ioerror::FileNotOpen);
  const auto size = static_cast<std::int64_t>(f.recordSize);
  if (index < 0 || index > INT64_MAX / size) return Fail(SeekError);
  if (lseek(f.fd, static_cast<off_t>(index * size), SEEK_SET) < 0) Fail(SeekError);
}

bool AtEndOfFile(DosFile& f) {
  if (!f.isOpen) {
    Fail(ioerror::FileNotOpen);
    return true;
  }
  struct stat st {};
  const off_t at = lseek(f.fd, 0, SEEK_CUR);
  if (at < 0 || fstat(f.fd, &st) != 0) return true;
  return at >= st.st_size;
}

std::int64_t FileRecordCount(DosFile& f) {
  if (!f.isOpen) {
    Fail(ioerror::FileNotOpen);
    return 0;
  }
  struct stat st {};
  if (fstat(f.fd, &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_size) / static_cast<std::int64_t>(f.recordSize);
}

void CloseFile(DosFile& f) {
  if (!f.isOpen) return Fail(ioerror::FileNotOpen);
  if (f.tempPath.empty()) {
    close(f.fd);
    return Forget(f);
  }
  // The replacement becomes the file only once all of it is on the disk.
  const bool failed = Dos().openFiles[&f];
  int error = 0;
  if (failed)
    close(f.fd);
  else if (printing::SyncAndClose(f.fd) != 0)
    error = ioerror::DiskWriteError;
  f.fd = -1;
  if (!failed && !error) {
    if (const int err = printing::RenameInto(f.tempPath, f.hostPath); err == 0) {
      ForgetTempFile(f.tempPath);
      f.tempPath.clear();
    } else {
      error = DosErrorOf(err, ioerror::DiskWriteError);
    }
  }
  Abandon(f);
  if (error) Fail(error);
}

int LastIoError() {
  DosState& dos = Dos();
  const int code = dos.lastIoError;
  dos.lastIoError = 0;
  return code;
}

void AbandonOpenFiles(DosState& dos) {
  std::vector<DosFile*> open;
  for (const auto& [file, failed] : dos.openFiles) open.push_back(file);
  for (DosFile* file : open) Abandon(*file);
  dos.openFiles.clear();
}

}  // namespace platform
