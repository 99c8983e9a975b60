/*
 * Keeps an index and its picture file consistent by means of a lock file, an intent note and
 * copies named after the files they belong to. The helpers derive their names from the index path,
 * so programs that share a library must start from the same one, which RealIndexPath provides. The
 * lock comes first, then the undo, then RemoveLeftovers: its sweep takes in the very copies that
 * an undo renames back. FinishInterruptedEdit does the first two steps and skips even the lock
 * when there is no note.
 */
#include "printing/library/library_guard.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <thread>

#include "printing/host/host_files.h"

namespace printing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view IntentHeader = "tessivo library edit 1";
constexpr std::size_t UniqueLength = 6;  // as mkstemp makes them

// A bare file name has an empty parent path, which cannot be opened as a folder, so "." stands in
// for it.
fs::path FolderOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

std::string Why(int err) { return std::strerror(err); }

bool IsUniqueChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// ".TARGET.XXXXXX": a new or kept file of `target`.
bool IsCopyName(std::string_view name, std::string_view target) {
  // The size is tested first so that the indexing and substr stay in range. For NAME.SDR, 8
  // characters, a copy has 8 + 2 + 6 = 16.
  if (name.size() != target.size() + 2 + UniqueLength || name[0] != '.' ||
      name.substr(1, target.size()) != target || name[1 + target.size()] != '.')
    return false;
  for (char c : name.substr(2 + target.size()))
    if (!IsUniqueChar(c)) return false;
  return true;
}

bool IsLibraryFile(const std::string& name, const std::string& indexName) {
  return name == indexName || LowerAscii(name) == LowerAscii(PictureFileName(indexName));
}

std::optional<std::string> ReadSmallFile(const fs::path& path, bool& missing) {
  missing = false;
  // O_NOFOLLOW makes a symbolic link fail to open, and O_NONBLOCK keeps a FIFO with no writer from
  // hanging the call; fstat then turns away what is not a regular file.
  FileHandle fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd) {
    // Only ENOENT counts as missing, which the undo takes as nothing to do; another failure stops
    // it.
    missing = errno == ENOENT;
    return std::nullopt;
  }
  struct stat st {};
  // An intent names two files: anything large is not one.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 4096) return std::nullopt;
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  if (ReadAt(fd.get(), reinterpret_cast<std::uint8_t*>(text.data()), text.size(), 0) != text.size())
    return std::nullopt;
  return text;
}

// Makes the renames and removals done so far in the folder reach the disk before later ones. A
// folder that cannot be opened is passed over without an error.
void SyncFolder(const fs::path& folder) {
  FileHandle fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
}

bool Exists(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

// weakly_canonical resolves the part of the path that exists and keeps the rest, so an index not
// yet made still gets a name.
fs::path RealIndexPath(const fs::path& given) {
  const fs::path located = LocateIndex(given).value_or(given);
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(located, ec);
  return ec ? located : real;
}

fs::path LockFileOf(const fs::path& indexPath) {
  return FolderOf(indexPath) / ("." + indexPath.filename().string() + ".lock");
}

fs::path IntentFileOf(const fs::path& indexPath) {
  return FolderOf(indexPath) / ("." + indexPath.filename().string() + ".intent");
}

std::optional<LibraryLock> LibraryLock::Take(const fs::path& indexPath, LockWait wait,
                                             std::string& error,
                                             const std::function<void()>& waiting) {
  const fs::path path = LockFileOf(indexPath);
  // The mask can only be read by setting it, hence the two calls.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  FileHandle fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666 & ~mask));
  if (!fd) {
    error = "cannot make the lock file " + path.filename().string() + " in " +
            FolderOf(path).string() + ": " + Why(errno);
    return std::nullopt;
  }
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  bool told = false;
  for (;;) {
    // Trying without blocking lets the deadline and the notice be checked between tries. The lock
    // lasts as long as this descriptor stays open, so the handle moves into the result.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return LibraryLock(std::move(fd));
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      error = "cannot lock " + path.string() + ": " + Why(errno);
      return std::nullopt;
    }
    const auto waited = Clock::now() - start;
    // Brief outlasts the one-second notice, so a Brief wait can call `waiting` too.
    if (wait == LockWait::Never || (wait == LockWait::Brief && waited > std::chrono::seconds(5))) {
      error = indexPath.filename().string() + " is being edited by another program";
      return std::nullopt;
    }
    if (!told && waited >= std::chrono::seconds(1)) {
      told = true;
      if (waiting) waiting();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string FormatIntent(const std::vector<IntentStep>& steps) {
  std::string text(IntentHeader);
  text += '\n';
  for (const IntentStep& s : steps)
    text += s.target + "\t" + s.temp + "\t" + (s.backup.empty() ? "-" : s.backup) + "\n";
  return text + "end\n";
}

std::optional<std::vector<IntentStep>> ParseIntent(std::string_view text,
                                                   const std::string& indexName) {
  std::vector<std::string> lines;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Three lines are the header, one step and "end". getline gives "end" with or without its
  // newline, so the last byte is tested as well, and a note cut short there is refused.
  if (lines.size() < 3 || lines.front() != IntentHeader || lines.back() != "end" || text.empty() ||
      text.back() != '\n')
    return std::nullopt;
  std::vector<IntentStep> steps;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    // a and b are the first two tabs. Without a first one b is npos too, so one test covers both;
    // a third tab is refused.
    const std::size_t a = line.find('\t'), b = a == std::string::npos ? a : line.find('\t', a + 1);
    if (b == std::string::npos || line.find('\t', b + 1) != std::string::npos) return std::nullopt;
    IntentStep s{line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)};
    if (s.backup == "-") s.backup.clear();
    if (!IsLibraryFile(s.target, indexName) || !IsCopyName(s.temp, s.target) ||
        (!s.backup.empty() && !IsCopyName(s.backup, s.target)) || s.temp == s.backup)
      return std::nullopt;
    // A target may appear once: a second step without a kept file would remove what the first had
    // just put back.
    for (const IntentStep& other : steps)
      if (other.target == s.target) return std::nullopt;
    steps.push_back(s);
  }
  if (steps.size() > 2) return std::nullopt;
  return steps;
}

bool UndoInterruptedEdit(const fs::path& indexPath, std::string& error) {
  const fs::path intent = IntentFileOf(indexPath);
  bool missing = false;
  const auto text = ReadSmallFile(intent, missing);
  if (!text) {
    if (missing) return true;
    error = intent.string() + ": an unfinished edit's note that cannot be read";
    return false;
  }
  const auto steps = ParseIntent(*text, indexPath.filename().string());
  if (!steps) {
    error = intent.string() +
            ": not the note of an unfinished edit of this library; remove it to go on";
    return false;
  }
  const fs::path folder = FolderOf(indexPath);
  // Every step can be done again: a kept file gone has been put back already.
  for (const IntentStep& s : *steps) {
    const fs::path target = folder / s.target;
    // With no kept file the target came from the edit, so it is removed. ENOENT is no failure
    // there, as the edit may have stopped before that rename.
    if (!s.backup.empty()) {
      if (Exists(folder / s.backup) && ::rename((folder / s.backup).c_str(), target.c_str()) != 0) {
        error = "cannot put " + s.target + " back as it was: " + Why(errno);
        return false;
      }
      // A rename between two links of one file leaves both: the second goes.
      ::unlink((folder / s.backup).c_str());
    } else if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
      error = "cannot remove the new " + s.target + ": " + Why(errno);
      return false;
    }
    ::unlink((folder / s.temp).c_str());
  }
  // The restored files must reach the disk before the note goes; otherwise a power cut could leave
  // a half-edited library with nothing to tell of it.
  SyncFolder(folder);
  if (::unlink(intent.c_str()) != 0 && errno != ENOENT) {
    error = "cannot remove " + intent.string() + ": " + Why(errno);
    return false;
  }
  SyncFolder(folder);
  return true;
}

void RemoveLeftovers(const fs::path& indexPath) {
  const fs::path folder = FolderOf(indexPath);
  const std::string indexName = indexPath.filename().string();
  const std::string intentName = IntentFileOf(indexPath).filename().string();
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  // Names are gathered first and unlinked after closedir, so the folder does not change under
  // readdir.
  std::vector<std::string> gone;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    // Keeps the length of `of` from wrapping around or being zero: a name of 8 characters or fewer
    // has no room for a target.
    if (name.size() <= 2 + UniqueLength || name[0] != '.') continue;
    // The name this copy is of: between the leading dot and the last dot.
    const std::string of = name.substr(1, name.size() - 2 - UniqueLength);
    // Copies of the note count too. `of` has lost its leading dot, hence substr(1):
    // .NAME.SDR.intent.a1B2c3 gives NAME.SDR.intent.
    if ((IsLibraryFile(of, indexName) || of == intentName.substr(1)) && IsCopyName(name, of))
      gone.push_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : gone) ::unlink((folder / name).c_str());
}

bool FinishInterruptedEdit(const fs::path& indexPath, LockWait wait, std::string& error) {
  // This look needs no lock, so a reader seldom waits. If the note goes before the lock is had,
  // UndoInterruptedEdit finds it missing and succeeds.
  if (!Exists(IntentFileOf(indexPath))) return true;
  auto lock = LibraryLock::Take(indexPath, wait, error);
  if (!lock) return false;
  return UndoInterruptedEdit(indexPath, error);
}

}  // namespace printing
