#include "platform/dos/dos_entry.h"

#include <grp.h>
#include <unistd.h>

#include <algorithm>

#include "platform/dos/directories.h"

namespace platform {

HostUser CurrentHostUser() {
  HostUser user;
  user.uid = geteuid();
  user.gid = getegid();
  gid_t groups[64];
  const int count = getgroups(64, groups);
  for (int i = 0; i < count; ++i) user.groups[user.groupCount++] = groups[i];
  // The mask can only be read by setting it; it is put back at once.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  user.umask = mask;
  return user;
}

bool PermitsWriting(const struct stat& st, const HostUser& user) {
  if (st.st_uid == user.uid) return (st.st_mode & S_IWUSR) != 0;
  bool inGroup = st.st_gid == user.gid;
  for (int i = 0; i < user.groupCount && !inGroup; ++i) inGroup = st.st_gid == user.groups[i];
  if (inGroup) return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}

std::uint8_t DosAttributes(std::string_view hostName, const struct stat& st, const HostUser& user) {
  std::uint8_t a = 0;
  if (S_ISDIR(st.st_mode)) {
    a = attr::Directory;
  } else if (S_ISREG(st.st_mode)) {
    a = attr::Archive;
    if (!PermitsWriting(st, user)) a |= attr::ReadOnly;
  } else {
    a = attr::SysFile;
  }
  if (!hostName.empty() && hostName.front() == '.') a |= attr::Hidden;
  return a;
}

std::uint32_t PackDosTime(std::time_t t) {
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return (1u << 5 | 1u) << 16;
  const int year = tm.tm_year + 1900;
  if (year < 1980) return (1u << 5 | 1u) << 16;  // 1 January 1980, 00:00:00
  if (year > 2107) return ((127u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u);
  const auto date =
      static_cast<std::uint32_t>((year - 1980) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  // A leap second (60) still fits the 2-second field.
  const auto time =
      static_cast<std::uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | std::min(tm.tm_sec, 59) / 2);
  return date << 16 | time;
}

std::uint32_t DosSize(const struct stat& st) {
  if (!S_ISREG(st.st_mode) || st.st_size < 0) return 0;
  return static_cast<std::uint32_t>(std::min<off_t>(st.st_size, 2147483647));
}

}  // namespace platform
