// The one loop that hands bytes to a file descriptor until all are taken.
#pragma once

#include <cstddef>
#include <string_view>

namespace printing {

// Writes all `size` bytes, going on after an interruption by a signal (EINTR).
// Returns how many were written; fewer than `size` means an error, whose
// errno is left set (a write that takes nothing counts as EIO).
// Async-signal-safe: a signal handler may call it.
std::size_t WriteAll(int fd, const void* data, std::size_t size);

inline bool WriteAll(int fd, std::string_view bytes) {
  return WriteAll(fd, bytes.data(), bytes.size()) == bytes.size();
}

}  // namespace printing
