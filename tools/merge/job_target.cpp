/*
 * Sends the bytes of a job to a printer, a file or a string behind one JobTarget interface. An
 * Open function gives a target, or null with the reason in `error`; the caller then writes in
 * pieces, calls Finish once, and asks FailureReport for the text when a call gave false. Printer
 * and file jobs catch signals for as long as they live and share one process-wide flag, which
 * Write, Finish and FailureReport read. A second such job alive at the same time would clear the
 * first one's flag, so they have to follow one another.
 */
#include "tools/merge/job_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "printing/host/printer_target.h"
#include "printing/host/replace_by_rename.h"
#include "printing/host/write_all.h"

namespace merge {

namespace {

constexpr std::string_view Program = "tessivo-merge";

// Completes "the printer is not ready: ..."; a status without a case of its own counts as an
// error.
std::string StatusText(int status) {
  switch (status) {
    case printing::printer_status::OutOfPaper:
      return "out of paper";
    case printing::printer_status::OffLine:
      return "off line or not there";
    case printing::printer_status::Busy:
      return "busy";
    default:
      return "reporting an error";
  }
}

// The signal that asked for the end while a job was being sent (0: none).
volatile std::sig_atomic_t interruptedBy = 0;

// A handler may portably do little more than store to a volatile sig_atomic_t; the job acts on it
// at its next check.
extern "C" void OnInterrupt(int sig) { interruptedBy = sig; }

// For as long as a job is sent: Ctrl-C, SIGTERM and SIGHUP end it through
// the target (which must end a printer command before its input closes, and
// remove a file not yet in place), not by ending the process under it; a
// blocked write is woken (no SA_RESTART). A command that goes away, or a
// file at the size limit, gives a write error, not the end of the merge.
class JobSignals {
 public:
  JobSignals() {
    // Cleared before the handlers go in: the other way round, a signal arriving between the two
    // steps would be forgotten.
    interruptedBy = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < Ended.size(); ++i) ::sigaction(Ended[i], &action, &saved_[i]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &savedPipe_);
    ::sigaction(SIGXFSZ, &ignore, &savedFileSize_);
  }
  ~JobSignals() {
    for (std::size_t i = 0; i < Ended.size(); ++i) ::sigaction(Ended[i], &saved_[i], nullptr);
    ::sigaction(SIGPIPE, &savedPipe_, nullptr);
    ::sigaction(SIGXFSZ, &savedFileSize_, nullptr);
  }
  JobSignals(const JobSignals&) = delete;
  JobSignals& operator=(const JobSignals&) = delete;

  static bool Interrupted() { return interruptedBy != 0; }

 private:
  // saved_ pairs with this list by index, so a signal added here needs a larger saved_ as well.
  static constexpr std::array<int, 3> Ended = {SIGINT, SIGTERM, SIGHUP};
  std::array<struct sigaction, 3> saved_{};
  struct sigaction savedPipe_ {};
  struct sigaction savedFileSize_ {};
};

void TellStall(const printing::PrinterTarget& target) {
  const std::string line =
      std::string(Program) + ": waiting for " +
      (target.kind() == printing::PrinterKind::Command ? target.Name() + " to read"
                                                       : "the printer " + target.Name()) +
      " (Ctrl-C ends the job)\n";
  printing::WriteAll(STDERR_FILENO, line);
}

class PrinterJob final : public JobTarget {
 public:
  PrinterJob(const std::string& target, const std::string& folder) : printer_(target, folder) {
    watch_.interrupted = &JobSignals::Interrupted;
    // The lambda holds `this`, so the job must stay at one address; the deleted copying of
    // JobSignals rules out moving it too.
    watch_.stalled = [this] { TellStall(printer_); };
  }
  bool Ready(std::string& error) {
    const int status = printer_.Status();
    if (status == printing::printer_status::Ready) return true;
    error = "the printer is not ready: " + StatusText(status);
    return false;
  }
  bool Start(std::string& error) {
    // Asked before BeginJob, so a printer that is not ready never has a job begun on it.
    if (!Ready(error)) return false;
    printer_.BeginJob();
    return true;
  }
  bool Write(std::string_view bytes) override {
    if (JobSignals::Interrupted()) return false;
    return printer_.Write(bytes, &watch_);
  }
  bool Finish() override {
    // Even with every byte written, a signal seen here turns the end into an abort.
    if (JobSignals::Interrupted()) {
      printer_.AbortJob();
      return false;
    }
    return printer_.EndJob();
  }
  bool Interrupted() const override { return JobSignals::Interrupted(); }
  std::string FailureReport() const override {
    // The interruption is told ahead of any failure, since a signal may itself be what made a
    // write fail.
    if (JobSignals::Interrupted()) {
      const std::string lead = std::string(Program) + ": ";
      switch (printer_.kind()) {
        case printing::PrinterKind::Command:
          return lead + printer_.Name() +
                 " was ended before its input was closed, so it prints nothing\n";
        case printing::PrinterKind::File:
          return lead + printer_.Name() + " keeps what was sent\n";
        case printing::PrinterKind::Device:
          return lead + "the rest of the job was not sent to " + printer_.Name() + "\n";
      }
    }
    if (!printer_.failure()) return {};
    return printing::CommandFailureReport(Program, printer_.command(), *printer_.failure(),
                                          printer_.logPath());
  }

 private:
  // Declared first, so the handlers are in place before printer_ is built and are taken out only
  // after it is destroyed.
  JobSignals signals_;
  printing::PrinterTarget printer_;
  printing::WriteWatch watch_;
};

// The job is written beside the file and renamed over it once whole, so a
// full disk or an interruption leaves the old file as it was.
class FileJob final : public JobTarget {
 public:
  FileJob(std::string target, std::string temp, int fd)
      : target_(std::move(target)), temp_(std::move(temp)), fd_(fd) {}
  // Runs while signals_ still holds the handlers, so Ctrl-C cannot end the process between the
  // close and the unlink.
  ~FileJob() override {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }
  FileJob(const FileJob&) = delete;
  FileJob& operator=(const FileJob&) = delete;

  bool Write(std::string_view bytes) override {
    if (JobSignals::Interrupted()) return false;
    if (printing::WriteAll(fd_, bytes)) return true;
    error_ = errno;
    return false;
  }
  bool Finish() override {
    // Taken out of fd_ so that the destructor cannot close the same number again, which by then
    // may belong to another open file.
    const int fd = std::exchange(fd_, -1);
    // An earlier failed Write left its errno in error_; a job with a gap in it must not be renamed
    // into place.
    if (JobSignals::Interrupted() || error_ != 0) {
      ::close(fd);
      return false;
    }
    if (temp_.empty()) {
      // With no rename to follow, close is the last step that can still report a write error.
      error_ = ::close(fd) == 0 ? 0 : errno;
      return error_ == 0;
    }
    error_ = printing::SyncAndClose(fd);
    // Reached only when the sync and close succeeded; on failure temp_ stays set, and the
    // destructor removes the temporary file.
    if (error_ == 0) error_ = printing::RenameInto(temp_, target_);
    if (error_ != 0) return false;
    temp_.clear();
    return true;
  }
  bool Interrupted() const override { return JobSignals::Interrupted(); }
  std::string FailureReport() const override {
    const std::string lead = std::string(Program) + ": ";
    // A set temp_ means the target was not replaced. A full disk gives "tessivo-merge: out.prn:
    // cannot be written: No space left on device; it was left as it was".
    const std::string left = temp_.empty() ? "" : "; it was left as it was";
    if (JobSignals::Interrupted())
      return lead + target_ + (temp_.empty() ? " holds what was sent" : " was left as it was") +
             "\n";
    if (error_ != 0)
      return lead + target_ + ": cannot be written: " + std::strerror(error_) + left + "\n";
    return {};
  }

 private:
  JobSignals signals_;
  std::string target_, temp_;
  int fd_;
  int error_ = 0;
};

class MemoryTarget final : public JobTarget {
 public:
  // Appends to the caller's string, which must outlive the target; what it already holds is kept.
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
  // The temporary job begins nothing, and its end puts the former signal handlers back.
  return PrinterJob(target, folder).Ready(error);
}

std::unique_ptr<JobTarget> OpenPrinterTarget(const std::string& target, const std::string& folder,
                                             std::string& error) {
  auto printer = std::make_unique<PrinterJob>(target, folder);
  if (!printer->Start(error)) return nullptr;
  return printer;
}

std::unique_ptr<JobTarget> OpenFileTarget(const std::string& path, std::string& error) {
  const std::string target = printing::ReplacementTarget(path);
  struct stat st {};
  // When stat fails, as for a file that does not exist yet, the temporary file below is used.
  if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    // A device or a pipe (/dev/stdout) has nothing to replace: it is written.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      error = path + ": cannot be written: " + std::strerror(errno);
      return nullptr;
    }
    // The empty temporary name tells FileJob that there is nothing to rename or remove.
    return std::make_unique<FileJob>(path, std::string(), fd);
  }
  std::string temp;
  // "out/labels.prn" has its last slash at 3, so the name starts at 4; without a slash, npos + 1
  // wraps to 0 and the whole text is the name.
  const std::string name = target.substr(target.rfind('/') + 1);
  const int fd = printing::CreateTemporaryBeside(target, "." + name + ".",
                                                 printing::ReplacementMode(target), temp);
  if (fd < 0) {
    error = path + ": cannot be written: " + std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<FileJob>(target, temp, fd);
}

std::unique_ptr<JobTarget> OpenMemoryTarget(std::string& bytes) {
  return std::make_unique<MemoryTarget>(bytes);
}

}  // namespace merge
