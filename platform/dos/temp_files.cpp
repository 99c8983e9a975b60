#include "platform/dos/temp_files.h"

#include <limits.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace platform {

namespace {

// Fixed storage a signal handler can read without locks: a slot's path is
// written before it is marked used, and unmarked before it is reused.
constexpr std::size_t Slots = 16;
struct Slot {
  std::atomic<bool> used{false};
  char path[PATH_MAX] = {};
};
std::array<Slot, Slots> slots;

}  // namespace

void RegisterTempFile(std::string_view path) {
  if (path.empty() || path.size() >= PATH_MAX) return;
  for (Slot& s : slots) {
    if (s.used.load()) continue;
    std::memcpy(s.path, path.data(), path.size());
    s.path[path.size()] = '\0';
    s.used.store(true);
    return;
  }
}

void ForgetTempFile(std::string_view path) {
  for (Slot& s : slots) {
    if (s.used.load() && path == s.path) s.used.store(false);
  }
}

void RemoveTempFilesNow() {
  for (Slot& s : slots) {
    if (s.used.load()) ::unlink(s.path);
  }
}

}  // namespace platform
