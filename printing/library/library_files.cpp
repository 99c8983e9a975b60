/*
 * Finds, opens and reads the pair of files that make up a library. LibraryFiles::Open takes an
 * index path, derives the picture file's name from it and keeps a descriptor and the size of each
 * file as found at that moment. Counts come from these sizes alone, while names and records are
 * read on demand at offsets computed from their number. Reads go through ReadAt with an explicit
 * offset, so names and records can be asked for in any order; IndexNames instead keeps a position
 * of its own.
 */
#include "printing/library/library_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "printing/host/host_files.h"

namespace printing {
namespace {

namespace fs = std::filesystem;

// Rounds up, so a short last piece counts: 33 bytes of 16-byte names give 48 / 16 = 3, and an
// empty file gives 0.
std::size_t Pieces(std::int64_t bytes, std::size_t piece) {
  return (static_cast<std::size_t>(bytes) + piece - 1) / piece;
}

// A plain file opened for reading; devices and pipes are refused before
// they are opened, so that nothing can block on them.
FileHandle OpenPlainFile(const fs::path& path, std::int64_t& size, std::string& why) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "is not a plain file";
    return {};
  }
  FileHandle fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  // The path may lead elsewhere since the first check, so the opened file is tested again;
  // O_NONBLOCK keeps the open from waiting on a pipe. The size comes from this second look.
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "cannot be read";
    return {};
  }
  size = st.st_size;
  return fd;
}

}  // namespace

std::string PictureFileName(std::string_view indexFileName) {
  std::string name(indexFileName);
  const std::size_t dot = name.find('.');
  // The first dot counts, not the last: A.B.SDR loses ".B.S" and becomes ADR.shp.
  if (dot != std::string::npos) name.erase(dot, 4);
  return name + ".shp";
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  // Without this test, moving a handle onto itself would close the descriptor it is meant to keep.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t ReadAt(int fd, std::uint8_t* into, std::size_t size, std::int64_t offset) {
  std::size_t done = 0;
  while (done < size) {
    // pread leaves the descriptor's own position alone, so readers sharing it do not disturb each
    // other.
    const ssize_t n = ::pread(fd, into + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool ReadPictureRecord(int fd, std::int64_t number, PictureBytes& record) {
  if (number < 1) return false;
  // Record 3 starts at 2 * 577 = 1154.
  const std::int64_t at = (number - 1) * static_cast<std::int64_t>(PictureRecordSize);
  PictureBytes read{};
  if (ReadAt(fd, read.data(), read.size(), at) != read.size()) return false;
  // Copied only after a whole read, so the caller's record is unchanged when the result is false.
  record = read;
  return true;
}

std::optional<std::string> IndexNames::Next() {
  if (ended_) return std::nullopt;
  std::string name(PictureNameSize, '\0');
  const std::size_t n =
      ReadAt(fd_, reinterpret_cast<std::uint8_t*>(name.data()), PictureNameSize, at_);
  at_ += static_cast<std::int64_t>(n);
  // A 40-byte index gives names of 16, 16 and 8 bytes, then nothing. One of 32 bytes ends with a
  // read of 0 bytes.
  if (n < PictureNameSize) ended_ = true;
  if (n == 0) return std::nullopt;
  name.resize(n);
  return name;
}

std::optional<fs::path> LocateIndex(const fs::path& given) {
  std::error_code ec;
  if (fs::is_regular_file(given, ec)) return given;
  const fs::path dir = given.has_parent_path() ? given.parent_path() : fs::path(".");
  return FindIgnoringCase(dir, given.filename().string());
}

std::optional<LibraryFiles> LibraryFiles::Open(const fs::path& given, std::string& error) {
  const auto index = LocateIndex(given);
  if (!index) {
    error = given.string() + ": no such index file";
    return std::nullopt;
  }
  LibraryFiles files;
  files.indexPath_ = *index;
  std::string why;
  files.index_ = OpenPlainFile(*index, files.indexSize_, why);
  if (!files.index_) {
    error = index->string() + ": cannot be read";
    return std::nullopt;
  }
  const fs::path dir = index->has_parent_path() ? index->parent_path() : fs::path(".");
  const std::string pictureName = PictureFileName(index->filename().string());
  const auto pictures = FindIgnoringCase(dir, pictureName);
  if (!pictures) {
    error = index->string() + ": no picture file " + pictureName + " beside it";
    return std::nullopt;
  }
  files.picturePath_ = *pictures;
  files.pictures_ = OpenPlainFile(*pictures, files.pictureSize_, why);
  if (!files.pictures_) {
    error = pictures->string() + ": cannot be read";
    return std::nullopt;
  }
  struct stat a {
  }, b{};
  // Device and inode are compared, not paths, so links to one file are noticed too. Given ART.shp
  // as the index, the derived picture name is ART.shp again.
  if (::fstat(files.index_.get(), &a) == 0 && ::fstat(files.pictures_.get(), &b) == 0 &&
      a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
    error = index->string() + ": the index and its picture file " + pictureName +
            " are one file; give the library's .SDR index";
    return std::nullopt;
  }
  return files;
}

std::size_t LibraryFiles::NameCount() const { return Pieces(indexSize_, PictureNameSize); }
std::size_t LibraryFiles::RecordCount() const { return Pieces(pictureSize_, PictureRecordSize); }
std::size_t LibraryFiles::PictureCount() const { return std::max(NameCount(), RecordCount()); }

bool LibraryFiles::Agree() const {
  return NameCount() == RecordCount() &&
         static_cast<std::size_t>(indexSize_) % PictureNameSize == 0 &&
         static_cast<std::size_t>(pictureSize_) % PictureRecordSize == 0;
}

std::optional<std::string> LibraryFiles::Name(std::size_t i) const {
  const std::int64_t at = static_cast<std::int64_t>(i * PictureNameSize);
  // In a 40-byte index, name 2 starts at 32 and has 8 bytes; name 3 would start at 48, past the
  // end.
  if (at >= indexSize_) return std::nullopt;
  const std::size_t size = std::min<std::size_t>(PictureNameSize, indexSize_ - at);
  std::string name(size, '\0');
  if (ReadAt(index_.get(), reinterpret_cast<std::uint8_t*>(name.data()), size, at) != size)
    return std::nullopt;
  return name;
}

std::optional<std::vector<std::uint8_t>> LibraryFiles::Record(std::size_t i) const {
  const std::int64_t at = static_cast<std::int64_t>(i * PictureRecordSize);
  if (at >= pictureSize_) return std::nullopt;
  const std::size_t size = std::min<std::size_t>(PictureRecordSize, pictureSize_ - at);
  std::vector<std::uint8_t> record(size);
  // The expected size already allows for a short last record, so a smaller count means a failed
  // read or a file that has shrunk, and no partial record is returned.
  if (ReadAt(pictures_.get(), record.data(), size, at) != size) return std::nullopt;
  return record;
}

}  // namespace printing
