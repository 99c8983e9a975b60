/*
 * Holds the separate steps for replacing a file through a temporary in its own folder, where a
 * rename stays within one file system. The caller works out the target and mode, creates the
 * temporary, fills it, flushes and closes it, then renames it, in that order. The steps share no
 * state beyond the descriptor and path the caller passes on.
 */
#include "printing/host/replace_by_rename.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace printing {

namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string ReplacementTarget(const std::string& path) {
  struct stat st {};
  // lstat looks at the link itself. When a link leads nowhere realpath fails, and the link's own
  // path is returned.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char real[PATH_MAX];
  return ::realpath(path.c_str(), real) != nullptr ? std::string(real) : path;
}

mode_t ReplacementMode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return st.st_mode & 07777;
  // The umask can only be read by setting it, so it is put back at once; 022 gives 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

int CreateTemporaryBeside(const std::string& target, std::string_view prefix, mode_t mode,
                          std::string& tempPath) {
  std::string templ = FolderOf(target) + "/" + std::string(prefix) + "XXXXXX";
  std::vector<char> buffer(templ.begin(), templ.end());
  buffer.push_back('\0');
  const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  tempPath = buffer.data();
  // mkostemp makes the file with mode 0600; fchmod sets the wanted bits without the umask taking
  // any away.
  if (::fchmod(fd, mode) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(tempPath.c_str());
    tempPath.clear();
    errno = err;
    return -1;
  }
  return fd;
}

int SyncAndClose(int fd) {
  int err = ::fsync(fd) != 0 ? errno : 0;
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

int RenameInto(const std::string& tempPath, const std::string& target) {
  if (::rename(tempPath.c_str(), target.c_str()) != 0) return errno;
  // A folder that cannot be flushed is no error: the rename has been made.
  const int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return 0;
}

}  // namespace printing
