/*
 * Calls write again from where the last call stopped, as one call may take only part: with 4 of 10
 * bytes taken, the next offers 6.
 */
#include "printing/host/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace printing {

std::size_t WriteAll(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    if (n == 0) {
      errno = EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace printing
