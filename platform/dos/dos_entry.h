// How one host directory entry looks to DOS: attribute byte, packed date
// and time, size.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string_view>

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

// Whether the permission bits let the user write the file. The owner, group
// and other classes are applied as written, with no override for root, so
// that the read-only bit means the same thing for every user.
bool PermitsWriting(const struct stat& st, const HostUser& user);

// Directory 16 exactly; regular file 32, +1 when not writable; anything
// else 4; a name beginning with "." adds 2.
std::uint8_t DosAttributes(std::string_view hostName, const struct stat& st, const HostUser& user);

// Local time packed as DOS keeps it (date in the high word), years clamped
// to 1980..2107.
std::uint32_t PackDosTime(std::time_t t);

// Sizes above what DOS can count are shown as the largest it can.
std::uint32_t DosSize(const struct stat& st);

}  // namespace platform
