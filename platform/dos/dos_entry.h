// How one host directory entry looks to DOS: attribute byte, packed date
// and time, size.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <ctime>

namespace platform {

// Who the program runs as, for the read-only bit.
struct HostUser {
  unsigned uid = 0;
  unsigned gid = 0;
  // Supplementary groups are few; a short list is searched.
  unsigned groups[64] = {};
  int groupCount = 0;
  unsigned umask = 022;  // applied to files that are created
};
HostUser CurrentHostUser();

// What a DOS entry takes from a host entry's status.
struct HostStatus {
  unsigned mode = 0;
  unsigned uid = 0;
  unsigned gid = 0;
  std::int64_t size = 0;
  std::time_t mtime = 0;
};
HostStatus StatusOf(const struct stat& st);
// The status of dirFd's entry `name`, links followed, asking the file
// system for those fields only; false when there is none.
bool ReadHostStatus(int dirFd, const char* name, HostStatus& out);

// Whether the permission bits let the user write the file. The owner, group
// and other classes are applied as written, with no override for root, so
// that the read-only bit means the same thing for every user.
bool PermitsWriting(const HostStatus& st, const HostUser& user);

// Directory 16 exactly; regular file 32, +1 when not writable; anything
// else 4; a host name beginning with "." (dotName) adds 2.
std::uint8_t DosAttributes(bool dotName, const HostStatus& st, const HostUser& user);

// Local time packed as DOS keeps it (date in the high word), years clamped
// to 1980..2107.
std::uint32_t PackDosTime(std::time_t t);

// PackDosTime for many times in a row: the entries of a directory mostly
// share a few minutes (files written in one go), listed in any order, and
// local time is worked out once for each minute while it stays among the
// last few, each kept in the slot its minute's number gives.
class DosTimePacker {
 public:
  std::uint32_t Pack(std::time_t t);

 private:
  struct Minute {
    std::time_t start = 1;  // no minute starts at 1
    std::uint32_t packed = 0;
    bool clamped = false;
  };
  std::array<Minute, 8> minutes_{};
};

// Sizes above what DOS can count are shown as the largest it can.
std::uint32_t DosSize(const HostStatus& st);

}  // namespace platform
