#include "tools/merge/job_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/dos/dos_state.h"
#include "platform/printer/printer.h"
#include "platform/printer/printer_report.h"
#include "platform/state.h"

namespace merge {

namespace {

std::string StatusText(int status) {
  switch (status) {
    case platform::printer_status::OutOfPaper:
      return "out of paper";
    case platform::printer_status::OffLine:
      return "off line or not there";
    case platform::printer_status::Busy:
      return "busy";
    default:
      return "reporting an error";
  }
}

// The printer channel of the platform, for as long as the job lasts. A
// command that goes away must give a write error, not end the merge.
class PrinterPort {
 public:
  PrinterPort(const std::string& target, const std::string& folder) {
    savedPipe_ = std::signal(SIGPIPE, SIG_IGN);
    savedFileSize_ = std::signal(SIGXFSZ, SIG_IGN);
    platform::OpenPrinter(platform::State().dos.printer, target, folder);
  }
  ~PrinterPort() {
    platform::ClosePrinter(platform::State().dos.printer);
    if (savedPipe_ != SIG_ERR) std::signal(SIGPIPE, savedPipe_);
    if (savedFileSize_ != SIG_ERR) std::signal(SIGXFSZ, savedFileSize_);
  }
  PrinterPort(const PrinterPort&) = delete;
  PrinterPort& operator=(const PrinterPort&) = delete;

  bool Ready(std::string& error) const {
    const int status = platform::PrinterStatus();
    if (status == platform::printer_status::Ready) return true;
    error = "the printer is not ready: " + StatusText(status);
    return false;
  }

 private:
  void (*savedPipe_)(int);
  void (*savedFileSize_)(int);
};

class PrinterTarget final : public JobTarget {
 public:
  PrinterTarget(const std::string& target, const std::string& folder) : port_(target, folder) {}
  bool Start(std::string& error) {
    if (!port_.Ready(error)) return false;
    platform::PrinterBeginJob();
    return true;
  }
  bool Write(std::string_view bytes) override { return platform::PrinterWrite(bytes); }
  bool Finish() override { return platform::PrinterEndJob(); }
  // The platform words its report for tessivo; here it is this program's.
  std::string FailureReport() const override {
    const std::string_view report = platform::PrinterCommandReport();
    constexpr std::string_view Theirs = "tessivo: ";
    std::string out;
    for (std::size_t from = 0; from < report.size();) {
      const std::size_t end = std::min(report.find('\n', from), report.size() - 1) + 1;
      std::string_view line = report.substr(from, end - from);
      if (line.starts_with(Theirs)) {
        line.remove_prefix(Theirs.size());
        out += "tessivo-merge: ";
      }
      out += line;
      from = end;
    }
    return out;
  }

 private:
  PrinterPort port_;
};

class FileTarget final : public JobTarget {
 public:
  explicit FileTarget(int fd) : fd_(fd) {}
  ~FileTarget() override {
    if (fd_ >= 0) close(fd_);
  }
  FileTarget(const FileTarget&) = delete;
  FileTarget& operator=(const FileTarget&) = delete;

  bool Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t n = write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  bool Finish() override {
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }

 private:
  int fd_;
};

class MemoryTarget final : public JobTarget {
 public:
  explicit MemoryTarget(std::string& bytes) : bytes_(bytes) {}
  bool Write(std::string_view bytes) override {
    bytes_.append(bytes);
    return true;
  }
  bool Finish() override { return true; }

 private:
  std::string& bytes_;
};

}  // namespace

bool PrinterReady(const std::string& target, const std::string& folder, std::string& error) {
  return PrinterPort(target, folder).Ready(error);
}

std::unique_ptr<JobTarget> OpenPrinterTarget(const std::string& target, const std::string& folder,
                                             std::string& error) {
  auto printer = std::make_unique<PrinterTarget>(target, folder);
  if (!printer->Start(error)) return nullptr;
  return printer;
}

std::unique_ptr<JobTarget> OpenFileTarget(const std::string& path, std::string& error) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = path + ": cannot be written: " + std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<FileTarget>(fd);
}

std::unique_ptr<JobTarget> OpenMemoryTarget(std::string& bytes) {
  return std::make_unique<MemoryTarget>(bytes);
}

}  // namespace merge
