/*
 * Puts a print job behind one file descriptor that can be read from the start more than once. A
 * regular file is used directly, while a pipe, device or stream is first copied in 64 KB chunks
 * into a temporary file that vanishes when its descriptor closes. Append and Read move the same
 * file offset, so a job being written needs Rewind before it is read. Each FileJob owns its
 * descriptor and closes it in the destructor.
 */
#include "printing/stream/job_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace printing {
namespace {

// An unnamed file that goes with its descriptor.
int TemporaryFile() {
  const char* dir = std::getenv("TMPDIR");
  // An unset and an empty TMPDIR both fall back to /tmp.
  const std::string folder = dir && *dir ? dir : "/tmp";
  int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // A file system without O_TMPFILE: a named file, removed at once.
  std::string name = folder + "/tessivo-job-XXXXXX";
  // mkostemp writes the chosen name over the X's, so unlink below removes the file really made;
  // its contents last until the descriptor closes.
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

// write may take only part of the data: if it accepts 40,000 of 65,536 bytes, the next pass offers
// the remaining 25,536. A result of 0 counts as failure, so the loop cannot spin.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Reads errno, so call it before close or anything else that may change errno.
std::string Why(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

std::unique_ptr<FileJob> FileJob::Open(const std::filesystem::path& path, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  // Zeroed so that after a failed fstat the S_ISDIR test is false and the message comes from
  // errno.
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? "is a folder, not a print file" : std::strerror(errno);
    close(fd);
    return nullptr;
  }
  if (S_ISREG(st.st_mode))
    return std::unique_ptr<FileJob>(new FileJob(fd, static_cast<std::uint64_t>(st.st_size)));
  // A pipe or a device is read once: kept for the second reading.
  const int kept = TemporaryFile();
  if (kept < 0) {
    error = Why("no temporary file for the job");
    close(fd);
    return nullptr;
  }
  std::vector<char> buffer(64 * 1024);
  std::uint64_t size = 0;
  for (;;) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      close(fd);
      close(kept);
      return nullptr;
    }
    if (n == 0) break;
    if (!WriteAll(kept, buffer.data(), static_cast<std::size_t>(n))) {
      error = Why("the job cannot be kept in a temporary file");
      close(fd);
      close(kept);
      return nullptr;
    }
    size += static_cast<std::uint64_t>(n);
  }
  close(fd);
  // The job now owns `kept`, so a failed Rewind needs no close here.
  auto job = std::unique_ptr<FileJob>(new FileJob(kept, size));
  if (!job->Rewind()) {
    error = Why("the job's temporary file");
    return nullptr;
  }
  return job;
}

std::unique_ptr<FileJob> FileJob::Keep(std::istream& in, std::string& error) {
  const int kept = TemporaryFile();
  if (kept < 0) {
    error = Why("no temporary file for the job");
    return nullptr;
  }
  auto job = std::unique_ptr<FileJob>(new FileJob(kept, 0));
  std::vector<char> buffer(64 * 1024);
  while (in) {
    // The last, short chunk also sets the stream's fail state, so gcount decides what is kept:
    // 70,000 bytes arrive as 65,536 and then 4,464.
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto n = static_cast<std::size_t>(in.gcount());
    if (n == 0) break;
    if (!WriteAll(kept, buffer.data(), n)) {
      error = Why("the job cannot be kept in a temporary file");
      return nullptr;
    }
    job->size_ += n;
  }
  // Reaching the end sets only eof and fail; bad means a real read error.
  if (in.bad()) {
    error = "the job cannot be read";
    return nullptr;
  }
  if (!job->Rewind()) {
    error = Why("the job's temporary file");
    return nullptr;
  }
  return job;
}

std::unique_ptr<FileJob> FileJob::Create(std::string& error) {
  const int fd = TemporaryFile();
  if (fd < 0) {
    error = Why("no temporary file for the job");
    return nullptr;
  }
  return std::unique_ptr<FileJob>(new FileJob(fd, 0));
}

// After a failure part of `bytes` may already be in the file, though size_ does not count it.
bool FileJob::Append(std::string_view bytes) {
  if (!WriteAll(fd_, bytes.data(), bytes.size())) return false;
  size_ += bytes.size();
  return true;
}

FileJob::~FileJob() { close(fd_); }

// Returns 0 both at the end and on an error; Failed tells them apart. An error sticks until Rewind
// clears it.
std::size_t FileJob::Read(std::uint8_t* into, std::size_t size) {
  if (failed_) return 0;
  for (;;) {
    const ssize_t n = read(fd_, into, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    failed_ = true;
    return 0;
  }
}

bool FileJob::Rewind() {
  failed_ = false;
  return lseek(fd_, 0, SEEK_SET) == 0;
}

}  // namespace printing
