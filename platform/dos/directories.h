// DOS directory search and drives over host directories.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

namespace attr {
inline constexpr std::uint8_t ReadOnly = 0x01, Hidden = 0x02, SysFile = 0x04, VolumeId = 0x08,
                              Directory = 0x10, Archive = 0x20, AnyFile = 0x3F;
}

struct SearchState;  // the listing being walked

struct SearchRec {
  std::uint8_t Attr = 0;
  std::uint32_t Time = 0;  // packed DOS date (high word) and time (low word)
  std::uint32_t Size = 0;
  std::string Name;  // 8.3, upper case
  std::shared_ptr<SearchState> state;
};

// What a search hands back: every entry the DOS rules admit, or of those
// only the plain directories (attribute exactly 16), which a caller that
// drops everything else can have without a status call for each file.
enum class SearchFor { Admitted, PlainDirectories };

void FindFirstEntry(std::string_view pattern, std::uint8_t attrMask, SearchRec& rec,
                    SearchFor what = SearchFor::Admitted);
void FindNextEntry(SearchRec& rec);
int DosError();  // 0 found, 18 no more entries, 2 or 3 not found

// While one lives, the searches of one directory share one read of it: its
// names, their DOS names and the status of each entry are read once, as the
// passes of one listing need them.
class SharedDirectoryRead {
 public:
  SharedDirectoryRead();
  ~SharedDirectoryRead();
  SharedDirectoryRead(const SharedDirectoryRead&) = delete;
  SharedDirectoryRead& operator=(const SharedDirectoryRead&) = delete;
};

struct DosDateTime {
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
DosDateTime SplitDosTime(std::uint32_t packed);

// drive 0 = current, 1 = A: "C:\" and that drive's current directory. A
// drive that is not mapped sets DosError() to 15.
std::string GetCurrentDir(int drive);

// The host path a DOS path stands for, confined to its drive's directory;
// empty when the drive is not mapped.
std::string ResolveDosPath(std::string_view dosPath);

}  // namespace platform
