// The two files of a Print Master library opened for reading a name or a
// record at a time, so that no program needs a whole library in memory, and
// the one rule that names the picture file of an index.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printing/library/picture_record.h"

namespace printing {

// The picture file of an index file name (without its folder): the first
// "." and the three characters after it (fewer where the name ends) give
// way to ".shp"; a name without a "." gets ".shp" appended. ART.SDR gives
// ART.shp, ART.SDRX gives ARTX.shp.
std::string PictureFileName(std::string_view indexFileName);

// A file descriptor that closes itself.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  FileHandle(FileHandle&& other) noexcept : fd_(other.Release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle();

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// Up to `size` bytes at `offset`, fewer only at the end of the file or on a
// read error; interruptions resume the read.
std::size_t ReadAt(int fd, std::uint8_t* into, std::size_t size, std::int64_t offset);

// Picture `number` (counted from 1) of an open picture file. False when the
// file holds no whole record for that number or it cannot be read.
bool ReadPictureRecord(int fd, std::int64_t number, PictureBytes& record);

// The names of an open index, 16 bytes at a time from the start; the last
// may be shorter. A read error ends them as the end of the file does.
class IndexNames {
 public:
  explicit IndexNames(int fd) : fd_(fd) {}
  std::optional<std::string> Next();

 private:
  int fd_;
  std::int64_t at_ = 0;
  bool ended_ = false;
};

// The index as given, or the file of that name in another case.
std::optional<std::filesystem::path> LocateIndex(const std::filesystem::path& given);

// Both files of a library, open for reading.
class LibraryFiles {
 public:
  // Fails, with `error` set, when either file is missing or cannot be
  // opened, is not a plain file, or both names lead to one file.
  static std::optional<LibraryFiles> Open(const std::filesystem::path& given, std::string& error);

  const std::filesystem::path& indexPath() const { return indexPath_; }
  const std::filesystem::path& picturePath() const { return picturePath_; }
  int indexFd() const { return index_.get(); }
  int pictureFd() const { return pictures_.get(); }
  std::int64_t indexSize() const { return indexSize_; }
  std::int64_t pictureSize() const { return pictureSize_; }

  std::size_t NameCount() const;
  std::size_t RecordCount() const;
  // One per name or record, whichever are more.
  std::size_t PictureCount() const;
  // As many names as records, each of 16 bytes and each record whole.
  bool Agree() const;

  // Picture i's name or record (counted from 0) as stored, short where the
  // file ends inside it; nothing when the file does not reach it or the
  // read fails.
  std::optional<std::string> Name(std::size_t i) const;
  std::optional<std::vector<std::uint8_t>> Record(std::size_t i) const;

 private:
  std::filesystem::path indexPath_, picturePath_;
  FileHandle index_, pictures_;
  std::int64_t indexSize_ = 0, pictureSize_ = 0;
};

}  // namespace printing
