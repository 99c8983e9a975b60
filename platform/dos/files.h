// DOS files of fixed-size records over the host file system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

namespace ioerror {
inline constexpr int None = 0, FileNotFound = 2, PathNotFound = 3, TooManyOpenFiles = 4,
                     AccessDenied = 5, InvalidHandle = 6, InvalidDrive = 15, DiskReadError = 100,
                     DiskWriteError = 101, FileNotOpen = 103;
}

// One file variable. Closing it (or destroying it) releases the host file;
// a replacement that was not closed properly is abandoned, old file intact.
struct DosFile {
  DosFile() = default;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  ~DosFile();

  std::string name;  // DOS name as bound, up to 79 characters
  std::size_t recordSize = 1;
  int fd = -1;
  bool isOpen = false;
  bool writable = false;
  std::string hostPath;  // the file it stands for
  std::string tempPath;  // a replacement being written, renamed at close
};

void AssignFile(DosFile& f, std::string_view dosName);
void OpenFile(DosFile& f, std::size_t recordSize);            // existing, read and write
void OpenFileForReading(DosFile& f, std::size_t recordSize);  // existing, read only
void CreateFile(DosFile& f, std::size_t recordSize);          // create or truncate (atomic)
void ReadRecord(DosFile& f, void* record);                    // short read: 100
void WriteRecord(DosFile& f, const void* record);             // short write: 101
void SeekRecord(DosFile& f, std::int64_t index);              // 0-based
bool AtEndOfFile(DosFile& f);
std::int64_t FileRecordCount(DosFile& f);  // whole records
void CloseFile(DosFile& f);
// Fetches and clears the pending DOS error (0 none).
int LastIoError();

}  // namespace platform
