/*
 * Turns a host entry's status into the attribute byte, packed local time and size that DOS shows.
 * ReadHostStatus fills a HostStatus, which DosAttributes and DosSize then read, with a HostUser
 * deciding the read-only bit. PackDosTime converts one time from scratch; DosTimePacker calls it
 * once for a minute and adds the seconds itself while that minute keeps its slot.
 */
#include "platform/dos/dos_entry.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/directories.h"

namespace platform {

HostUser CurrentHostUser() {
  HostUser user;
  user.uid = geteuid();
  user.gid = getegid();
  gid_t groups[64];
  const int count = getgroups(64, groups);
  // A failed getgroups returns -1, so the loop does not run and the list stays empty.
  for (int i = 0; i < count; ++i) user.groups[user.groupCount++] = groups[i];
  // The mask can only be read by setting it; it is put back at once.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  user.umask = mask;
  return user;
}

HostStatus StatusOf(const struct stat& st) {
  return {st.st_mode, st.st_uid, st.st_gid, st.st_size, st.st_mtim.tv_sec};
}

bool ReadHostStatus(int dirFd, const char* name, HostStatus& out) {
  struct statx sx {};
  constexpr unsigned Wanted =
      STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_MTIME | STATX_SIZE;
  if (statx(dirFd, name, AT_NO_AUTOMOUNT, Wanted, &sx) == 0) {
    out = {sx.stx_mode, sx.stx_uid, sx.stx_gid, static_cast<std::int64_t>(sx.stx_size),
           static_cast<std::time_t>(sx.stx_mtime.tv_sec)};
    return true;
  }
  // Only a missing system call reaches the fallback; a dangling link, for one, fails here and
  // leaves `out` untouched.
  if (errno != ENOSYS) return false;
  struct stat st {};  // a kernel without statx
  if (fstatat(dirFd, name, &st, 0) != 0) return false;
  out = StatusOf(st);
  return true;
}

bool PermitsWriting(const HostStatus& st, const HostUser& user) {
  // The first class that fits decides alone: with mode 0464 the owner may not write, though the
  // group may.
  if (st.uid == user.uid) return (st.mode & S_IWUSR) != 0;
  bool inGroup = st.gid == user.gid;
  for (int i = 0; i < user.groupCount && !inGroup; ++i) inGroup = st.gid == user.groups[i];
  if (inGroup) return (st.mode & S_IWGRP) != 0;
  return (st.mode & S_IWOTH) != 0;
}

std::uint8_t DosAttributes(bool dotName, const HostStatus& st, const HostUser& user) {
  std::uint8_t a = 0;
  if (S_ISDIR(st.mode)) {
    a = attr::Directory;
  } else if (S_ISREG(st.mode)) {
    a = attr::Archive;
    if (!PermitsWriting(st, user)) a |= attr::ReadOnly;
  } else {
    a = attr::SysFile;
  }
  if (dotName) a |= attr::Hidden;
  return a;
}

namespace {

// Whether local time tm lies in the years DOS can date.
bool Clamped(const std::tm* tm) {
  // True for a failed conversion or a year outside 1980..2107, where Pack must not add seconds to
  // the limit value.
  return tm == nullptr || tm->tm_year + 1900 < 1980 || tm->tm_year + 1900 > 2107;
}

}  // namespace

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
  // 5 March 2024, 14:30:20 gives date 0x5865 and time 0x73CA, so 0x586573CA.
  return date << 16 | time;
}

std::uint32_t DosTimePacker::Pack(std::time_t t) {
  // Rounds down for times before 1970 too: -1 gives -60, not 0.
  const std::time_t minute = t - ((t % 60) + 60) % 60;
  Minute& m = minutes_[static_cast<std::size_t>(minute / 60) % minutes_.size()];
  if (m.start != minute) {
    std::tm tm{};
    const std::tm* local = localtime_r(&minute, &tm);
    // Where a minute does not start at second 0 (a time zone that counts
    // leap seconds) nothing is kept.
    if (local == nullptr || tm.tm_sec != 0) return PackDosTime(t);
    m.start = minute;
    m.clamped = Clamped(local);
    m.packed = PackDosTime(minute);
  }
  // The kept value has zero in its seconds field, so OR works as addition: 45 seconds in sets 22.
  return m.clamped ? m.packed : m.packed | static_cast<std::uint32_t>((t - minute) / 2);
}

std::uint32_t DosSize(const HostStatus& st) {
  if (!S_ISREG(st.mode) || st.size < 0) return 0;
  return static_cast<std::uint32_t>(std::min<std::int64_t>(st.size, 2147483647));
}

}  // namespace platform
