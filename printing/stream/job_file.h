// A print job read from a file, or from a stream kept in a temporary file
// so that it can be read twice, in memory that does not grow with it.
#pragma once

#include <filesystem>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include "printing/stream/printer_stream.h"

namespace printing {

class FileJob final : public JobSource {
 public:
  // The job in `path`: a regular file is read where it is, anything else
  // that can be read (a pipe, a device) is kept in a temporary file first.
  // Null, with `error` saying why (a directory, a missing file), otherwise.
  static std::unique_ptr<FileJob> Open(const std::filesystem::path& path, std::string& error);
  // The job a stream gives, kept in a temporary file ($TMPDIR or /tmp).
  static std::unique_ptr<FileJob> Keep(std::istream& in, std::string& error);
  // An empty job in a temporary file, to be written with Append and then
  // read from its start (Rewind).
  static std::unique_ptr<FileJob> Create(std::string& error);
  bool Append(std::string_view bytes);

  ~FileJob();
  FileJob(const FileJob&) = delete;
  FileJob& operator=(const FileJob&) = delete;

  std::size_t Read(std::uint8_t* into, std::size_t size) override;
  bool Failed() const override { return failed_; }
  bool Rewind() override;
  bool Empty() const { return size_ == 0; }

 private:
  explicit FileJob(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  int fd_;
  std::uint64_t size_;
  bool failed_ = false;
};

}  // namespace printing
