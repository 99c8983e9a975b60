/*
 * Pairs the names of the index with the records of the picture file by position, and hands on one
 * Picture for each position that either file reaches. ReadLibrary settles a cut-off edit first,
 * then asks for the shared lock, then opens the files, and gathers what ScanLibrary passes to its
 * callback. Flaws in the content become a state on the picture or a line in `problems` and the
 * scan goes on; a read that fails ends it with `error` set.
 */
#include "printing/library/picture_library.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "printing/library/library_guard.h"

namespace printing {
namespace {

namespace fs = std::filesystem;

std::string HexBytes(const std::vector<std::uint8_t>& bytes, std::size_t count) {
  std::string text;
  // Room for a blank, two digits and the closing NUL.
  char hex[4];
  for (std::size_t i = 0; i < count && i < bytes.size(); ++i) {
    std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", bytes[i]);
    text += hex;
  }
  return text;
}

// A shared lock on the library's lock file, where there is one; readers go
// on without it after a few seconds, or where it cannot be opened.
FileHandle ShareLock(const fs::path& indexPath) {
  // With O_NOFOLLOW a symbolic link in the lock file's place fails to open, and the caller reads
  // on unlocked.
  FileHandle fd(::open(LockFileOf(indexPath).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return fd;
  // LOCK_NB keeps the wait bounded: 500 tries, 10 ms apart, are about five seconds. Only a lock
  // held elsewhere or a signal is worth another try.
  for (int tries = 0; tries < 500; ++tries) {
    if (::flock(fd.get(), LOCK_SH | LOCK_NB) == 0) return fd;
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    ::usleep(10'000);
  }
  return {};
}

}  // namespace

bool PictureDot(const std::vector<std::uint8_t>& record, int x, int y) {
  if (x < 0 || x >= PictureWidth || y < 0 || y >= PictureHeight) return false;
  // Dot (10, 2) is in byte 4 + 11 * 2 + 1 = 27, under the mask 0x80 >> 2 = 0x20.
  const std::size_t at =
      RowsOffset + RowBytes * static_cast<std::size_t>(y) + static_cast<std::size_t>(x / 8);
  if (at >= record.size()) return false;
  return (record[at] & (0x80 >> (x % 8))) != 0;
}

// Pictures reach `each` in number order as they are read, so those before a failed read have
// already been handed over when this returns false.
bool ScanLibrary(const LibraryFiles& files, std::vector<std::string>& problems,
                 const std::function<void(Picture&&)>& each, std::string& error) {
  const std::string indexName = files.indexPath().filename().string();
  const std::string shpName = files.picturePath().filename().string();
  const std::size_t nameCount = files.NameCount();
  const std::size_t recordCount = files.RecordCount();
  for (std::size_t i = 0; i < std::max(nameCount, recordCount); ++i) {
    Picture pic;
    pic.number = static_cast<int>(i + 1);
    const std::string number = std::to_string(pic.number);
    if (i < nameCount) {
      auto name = files.Name(i);
      if (!name) {
        error = files.indexPath().string() + ": cannot be read";
        return false;
      }
      pic.name = std::move(*name);
      pic.hasName = true;
      if (pic.name.size() < PictureNameSize) {
        problems.push_back(indexName + " ends inside the name of picture " + number + ": " +
                           std::to_string(pic.name.size()) + " of 16 bytes");
      }
    }
    if (i < recordCount) {
      auto record = files.Record(i);
      if (!record) {
        error = files.picturePath().string() + ": cannot be read";
        return false;
      }
      pic.record = std::move(*record);
      // The length is tested before the mark, because std::equal reads three bytes of the record
      // without a check of its own.
      if (pic.record.size() < PictureRecordSize) {
        pic.state = PictureState::Short;
        problems.push_back(shpName + " ends inside picture " + number + ": " +
                           std::to_string(pic.record.size()) + " of 577 bytes");
      } else if (!std::equal(PictureMark.begin(), PictureMark.end(), pic.record.begin())) {
        pic.state = PictureState::Damaged;
        problems.push_back(shpName + ": picture " + number + " does not look like a picture" +
                           " (it begins " + HexBytes(pic.record, 3) + ", not 0B 34 58)");
      }
    } else {
      pic.state = PictureState::Missing;
    }
    each(std::move(pic));
  }
  // With 3 names and 5 records, pictures 4 and 5 have been passed on without a name, and this one
  // line tells of both.
  if (nameCount != recordCount) {
    problems.push_back(indexName + " has " + std::to_string(nameCount) + " names but " + shpName +
                       " has " + std::to_string(recordCount) + " pictures");
  }
  if (nameCount == 0 && recordCount == 0)
    problems.push_back(indexName + ": the library holds no pictures");
  return true;
}

std::optional<Library> ReadLibrary(const fs::path& indexPath, std::string& error) {
  const fs::path real = RealIndexPath(indexPath);
  std::string unfinished;
  // Done before the files are opened, so that the handles are to the files as this leaves them. A
  // failure is not fatal: it becomes the first of the problems.
  const bool whole = FinishInterruptedEdit(real, LockWait::Brief, unfinished);
  // Shared with other readers, so that no edit renames the files between
  // the reads of the two.
  const FileHandle lock = ShareLock(real);
  const auto files = LibraryFiles::Open(indexPath, error);
  if (!files) return std::nullopt;
  Library lib;
  lib.indexPath = files->indexPath();
  lib.picturePath = files->picturePath();
  if (!whole) lib.problems.push_back("an edit was cut off and could not be undone: " + unfinished);
  if (!ScanLibrary(
          *files, lib.problems, [&lib](Picture&& pic) { lib.pictures.push_back(std::move(pic)); },
          error))
    return std::nullopt;
  return lib;
}

}  // namespace printing
