#include "printing/host/safe_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace printing {
namespace {

namespace fs = std::filesystem;

int Injected(const WriteFault& fault, WriteStep step, const fs::path& path) {
  return fault ? fault(step, path) : 0;
}

// The file itself when `path` is a link to it, so the link stays.
fs::path RealTarget(const fs::path& path) {
  std::error_code ec;
  if (fs::is_symlink(path, ec)) {
    fs::path target = fs::canonical(path, ec);
    if (!ec) return target;
  }
  return path;
}

fs::path FolderOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// The mode a replacement gets: the old file's, or what a new file would get.
mode_t ModeFor(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

struct Temporary {
  fs::path target;
  fs::path path;  // empty once renamed or removed

  ~Temporary() {
    if (!path.empty()) ::unlink(path.c_str());
  }
};

std::string Why(int err) { return std::strerror(err); }

// A temporary beside `target` holding `bytes`, flushed to the disk.
bool WriteTemporary(const fs::path& target, const std::vector<std::uint8_t>& bytes,
                    const WriteFault& fault, Temporary& temp, std::string& error) {
  temp.target = target;
  const std::string name = target.filename().string();
  std::string templ = (FolderOf(target) / ("." + name + ".XXXXXX")).string();
  int err = Injected(fault, WriteStep::Create, target);
  const int fd = err ? -1 : ::mkstemp(templ.data());
  if (fd < 0) {
    if (!err) err = errno;
    error = "cannot make a new " + name + " in " + FolderOf(target).string() + ": " + Why(err);
    return false;
  }
  temp.path = templ;
  const mode_t mode = ModeFor(target);
  std::size_t done = 0;
  err = Injected(fault, WriteStep::Write, target);
  while (!err && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      err = errno;
    else
      done += static_cast<std::size_t>(n);
  }
  if (err) {
    ::close(fd);
    error = "cannot write " + name + ": " + Why(err);
    return false;
  }
  if (::fchmod(fd, mode) != 0) {
    err = errno;
    ::close(fd);
    error = "cannot set the permissions of the new " + name + ": " + Why(err);
    return false;
  }
  err = Injected(fault, WriteStep::Sync, target);
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (err) {
    error = "cannot write " + name + " to the disk: " + Why(err);
    return false;
  }
  return true;
}

bool RenameOver(Temporary& temp, const WriteFault& fault, std::string& error) {
  int err = Injected(fault, WriteStep::Rename, temp.target);
  if (!err && ::rename(temp.path.c_str(), temp.target.c_str()) != 0) err = errno;
  if (err) {
    error = "cannot put the new " + temp.target.filename().string() + " in place: " + Why(err);
    return false;
  }
  temp.path.clear();
  return true;
}

void SyncFolder(const fs::path& target) {
  // Makes the renames last; a folder that cannot be flushed is no error.
  const int fd = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Puts a file already renamed back as it was (removes it if it was new).
bool Restore(const fs::path& target, const std::optional<std::vector<std::uint8_t>>& before,
             std::string& error) {
  if (!before) {
    if (::unlink(target.c_str()) == 0) return true;
    error = "cannot remove the new " + target.filename().string() + ": " + Why(errno);
    return false;
  }
  Temporary temp;
  return WriteTemporary(target, *before, {}, temp, error) && RenameOver(temp, {}, error);
}

}  // namespace

bool ReplaceFiles(std::span<const FileContent> files, std::string& error, const WriteFault& fault) {
  std::vector<Temporary> temps(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!WriteTemporary(RealTarget(files[i].path), files[i].bytes, fault, temps[i], error))
      return false;
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (RenameOver(temps[i], fault, error)) continue;
    for (std::size_t j = i; j-- > 0;) {
      std::string restoreError;
      if (!Restore(temps[j].target, files[j].before, restoreError))
        error += "; and " + temps[j].target.filename().string() +
                 " could not be put back as it was (" + restoreError + ")";
    }
    return false;
  }
  for (const Temporary& t : temps) SyncFolder(t.target);
  return true;
}

}  // namespace printing
