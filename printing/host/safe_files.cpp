/*
 * Replaces a group of files in two passes: temporaries for all of them are written and flushed
 * first, and only then renamed over their targets. A failure in the first pass has touched no
 * target; one in the second puts the files already renamed back from their `before` content. Each
 * temporary is owned by an object whose destructor removes it, so an early return needs no
 * clean-up.
 */
#include "printing/host/safe_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "printing/host/replace_by_rename.h"
#include "printing/host/write_all.h"

namespace printing {
namespace {

namespace fs = std::filesystem;

int Injected(const WriteFault& fault, WriteStep step, const fs::path& path) {
  return fault ? fault(step, path) : 0;
}

fs::path FolderOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// ReplaceFiles sizes its vector of these once and never grows it: a copied element would remove
// the file its copy still names.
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
  int err = Injected(fault, WriteStep::Create, target);
  std::string tempPath;
  const int fd = err ? -1
                     : CreateTemporaryBeside(target.string(), "." + name + ".",
                                             ReplacementMode(target.string()), tempPath);
  if (fd < 0) {
    if (!err) err = errno;
    error = "cannot make a new " + name + " in " + FolderOf(target).string() + ": " + Why(err);
    return false;
  }
  // From here on the destructor removes the file when a later step fails.
  temp.path = tempPath;
  err = Injected(fault, WriteStep::Write, target);
  if (!err && WriteAll(fd, bytes.data(), bytes.size()) < bytes.size()) err = errno;
  if (err) {
    ::close(fd);
    error = "cannot write " + name + ": " + Why(err);
    return false;
  }
  err = Injected(fault, WriteStep::Sync, target);
  // SyncAndClose closes the descriptor even on failure, so it is closed by hand only when an
  // injected fault skips that call.
  if (err)
    ::close(fd);
  else
    err = SyncAndClose(fd);
  if (err) {
    error = "cannot write " + name + " to the disk: " + Why(err);
    return false;
  }
  return true;
}

bool RenameOver(Temporary& temp, const WriteFault& fault, std::string& error) {
  int err = Injected(fault, WriteStep::Rename, temp.target);
  if (!err) err = RenameInto(temp.path.string(), temp.target.string());
  if (err) {
    error = "cannot put the new " + temp.target.filename().string() + " in place: " + Why(err);
    return false;
  }
  // The temporary's name is gone after the rename; clearing it keeps the destructor from unlinking
  // that path.
  temp.path.clear();
  return true;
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
    if (!WriteTemporary(ReplacementTarget(files[i].path.string()), files[i].bytes, fault, temps[i],
                        error))
      return false;
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (RenameOver(temps[i], fault, error)) continue;
    // If file 2 fails, this puts back 1, then 0; file 2 was never renamed. A restore that fails is
    // added to the message and the others are still tried.
    for (std::size_t j = i; j-- > 0;) {
      std::string restoreError;
      if (!Restore(temps[j].target, files[j].before, restoreError))
        error += "; and " + temps[j].target.filename().string() +
                 " could not be put back as it was (" + restoreError + ")";
    }
    return false;
  }
  return true;
}

}  // namespace printing
