#include "printing/host/printer_target.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "printing/host/write_all.h"

namespace printing {

namespace {

constexpr unsigned UsbPrinterMajor = 180;  // usblp; the parallel lp driver is 6
// The longest a write waits for the printer before it asks its watch again.
constexpr int WatchStepMs = 100;
// A device whose poll says "writable" while it takes nothing would make the
// wait spin; it is given this long instead.
constexpr int BusyDeviceMs = 20;
// How long a printer command has to end after SIGTERM before SIGKILL.
constexpr int TermGraceSteps = 20;
constexpr long TermGraceStepNs = 10'000'000;

std::int64_t NowMs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

void SetBlocking(int fd, bool blocking) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

}  // namespace

int MapLpStatus(int lpStatus, bool hasBusyBit) {
  // The order the lp driver itself checks them in: paper first, then
  // selection, then the error line; busy only when all else is well.
  if (lpStatus & LP_POUTPA) return printer_status::OutOfPaper;
  if (!(lpStatus & LP_PSELECD)) return printer_status::OffLine;
  if (!(lpStatus & LP_PERRORP)) return printer_status::IoError;  // the error line is active low
  if (hasBusyBit && !(lpStatus & LP_PBUSY)) return printer_status::Busy;  // the bit is inverted
  return printer_status::Ready;
}

std::optional<std::string> PrinterTargetProblem(std::string_view target) {
  if (target.empty()) return "--printer needs a file, a device or |COMMAND";
  // A shell given only blanks runs nothing and succeeds: the job would be
  // reported printed.
  if (target.front() == '|' && target.find_first_not_of(" \t\n", 1) == std::string_view::npos)
    return "--printer |COMMAND needs a command after the |";
  return std::nullopt;
}

void EndCommandGroupNow(pid_t pid) {
  if (pid <= 0) return;
  ::kill(-pid, SIGTERM);
  int status = 0;
  bool reaped = false;
  for (int step = 0; step < TermGraceSteps && !reaped; ++step) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    reaped = r == pid || (r < 0 && errno == ECHILD);
    if (!reaped) {
      timespec pause{0, TermGraceStepNs};
      ::nanosleep(&pause, nullptr);
    }
  }
  // Whatever of the group is left (a child that ignored SIGTERM) goes now.
  ::kill(-pid, SIGKILL);
  while (!reaped) {
    const pid_t r = ::waitpid(pid, &status, 0);
    reaped = r == pid || (r < 0 && errno != EINTR);
  }
}

PrinterTarget::PrinterTarget(const std::string& target, const std::string& folder)
    : logFile_(folder + "/LPT1.LOG") {
  if (!target.empty() && target.front() == '|') {
    kind_ = PrinterKind::Command;
    command_ = target.substr(1);
    return;
  }
  path_ = target.empty() ? folder + "/LPT1.PRN" : target;
  if (path_.front() != '/') path_ = folder + "/" + path_;
  Open(false);
}

PrinterTarget::~PrinterTarget() {
  if (pid_ >= 0) FinishCommand();
  Close();
}

std::string PrinterTarget::Name() const {
  if (kind_ == PrinterKind::Command) return "the printer command \"" + command_ + "\"";
  return path_;
}

// A file is appended to, and created when missing once there is something
// to print; a device (or a fifo) is opened without waiting for it and then
// written to blocking. A missing device node is never made into a file.
bool PrinterTarget::Open(bool create) {
  create = create && !path_.starts_with("/dev/");
  const int fd = ::open(
      path_.c_str(),
      O_WRONLY | O_APPEND | (create ? O_CREAT : 0) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return false;
  }
  SetBlocking(fd, true);
  kind_ = S_ISREG(st.st_mode) ? PrinterKind::File : PrinterKind::Device;
  fd_ = fd;
  return true;
}

void PrinterTarget::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int PrinterTarget::Status() {
  if (kind_ == PrinterKind::Command)
    return ::access("/bin/sh", X_OK) == 0 ? printer_status::Ready : printer_status::OffLine;
  struct stat st {};
  // A file removed since it was opened would swallow the output unseen.
  if (fd_ >= 0 && kind_ == PrinterKind::File && (::fstat(fd_, &st) != 0 || st.st_nlink == 0))
    Close();
  if (fd_ < 0 && !Open(false)) {
    // A file that is not there yet is ready when it can be made.
    const bool creatable = errno == ENOENT && !path_.starts_with("/dev/") &&
                           ::access(FolderOf(path_).c_str(), W_OK | X_OK) == 0;
    return creatable ? printer_status::Ready : printer_status::OffLine;
  }
  if (kind_ == PrinterKind::File || ::fstat(fd_, &st) != 0 || !S_ISCHR(st.st_mode))
    return printer_status::Ready;
  int lp = 0;
  if (::ioctl(fd_, LPGETSTATUS, &lp) == 0)
    return MapLpStatus(lp, major(st.st_rdev) != UsbPrinterMajor);
  if (errno == ENOTTY || errno == EINVAL) return printer_status::Ready;  // writable, no status
  // Unplugged or failing: opened again at the next check.
  Close();
  return printer_status::OffLine;
}

namespace {

std::string FolderShown(const std::string& path) {
  const std::string folder = FolderOf(path);
  return folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
}

}  // namespace

PrinterTarget::NotReady PrinterTarget::NotReadyCause() const {
  if (kind_ == PrinterKind::Command || path_.starts_with("/dev/")) return NotReady::Unknown;
  const std::string folder = FolderShown(path_);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return NotReady::FolderMissing;
  if (::stat(path_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode) || ::access(path_.c_str(), W_OK) != 0) return NotReady::FileNotWritable;
    return NotReady::Unknown;
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return NotReady::FolderNotWritable;
  return NotReady::Unknown;
}

std::string PrinterTarget::NotReadyReason() const {
  switch (NotReadyCause()) {
    case NotReady::FolderMissing:
      return "its folder " + FolderShown(path_) + " does not exist";
    case NotReady::FolderNotWritable:
      return "its folder " + FolderShown(path_) + " is not writable";
    case NotReady::FileNotWritable:
      return "it cannot be written";
    case NotReady::Unknown:
      break;
  }
  return {};
}

bool PrinterTarget::StartCommand() {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  int out = ::open(logFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  logged_ = out >= 0;
  if (out < 0) out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  if (out >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDERR_FILENO);
  }
  // The command gets the signals as a shell would give them (the programs
  // ignore SIGPIPE and SIGXFSZ, and the label program SIGTSTP) and a process
  // group of its own, away from the terminal, so that it can be ended as a
  // whole.
  posix_spawnattr_t attrs;
  posix_spawnattr_init(&attrs);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  sigaddset(&defaults, SIGTSTP);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attrs, &defaults);
  posix_spawnattr_setsigmask(&attrs, &none);
  posix_spawnattr_setpgroup(&attrs, 0);
  posix_spawnattr_setflags(&attrs,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  char sh[] = "sh", dashC[] = "-c";
  std::string command = command_;
  char* argv[] = {sh, dashC, command.data(), nullptr};
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, "/bin/sh", &actions, &attrs, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attrs);
  ::close(pipeFds[0]);
  if (out >= 0) ::close(out);
  if (rc != 0) {
    ::close(pipeFds[1]);
    errno = rc;
    return false;
  }
  fd_ = pipeFds[1];
  pid_ = pid;
  if (pidSlot_) *pidSlot_ = pid;
  return true;
}

// Closes the pipe so that the command sees the end of its job and waits for
// it; true when the whole job reached it and it exited with status 0.
bool PrinterTarget::FinishCommand() {
  if (pidSlot_) *pidSlot_ = 0;
  Close();
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, 0);
  } while (r < 0 && errno == EINTR);
  pid_ = -1;
  if (r < 0) status = W_EXITCODE(127, 0);  // reaped elsewhere: its end is unknown
  const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !jobFailed_;
  if (ok)
    failure_.reset();
  else
    failure_ = CommandFailure{.waitStatus = status, .ran = true, .stoppedReading = jobFailed_};
  return ok;
}

void PrinterTarget::BeginJob() {
  if (pid_ >= 0) FinishCommand();  // bytes sent outside a job made a job of their own
  inJob_ = true;
  jobFailed_ = false;
  interrupted_ = false;
  stallTold_ = false;
}

bool PrinterTarget::EndJob() {
  bool ok = !jobFailed_;
  if (kind_ == PrinterKind::Command && pid_ >= 0) ok = FinishCommand();
  // A file or device has nothing buffered: every write went out at once.
  inJob_ = false;
  jobFailed_ = false;
  return ok;
}

void PrinterTarget::AbortJob() {
  if (pid_ >= 0) {
    EndCommandGroupNow(pid_);
    if (pidSlot_) *pidSlot_ = 0;
    pid_ = -1;
    Close();
    // Ended on purpose: its end is no failure of the command.
    failure_.reset();
  }
  inJob_ = false;
  jobFailed_ = false;
}

bool PrinterTarget::WriteWatched(std::string_view bytes, const WriteWatch& watch) {
  // A regular file takes what it is given without waiting for anyone.
  if (kind_ == PrinterKind::File) return WriteAll(fd_, bytes);
  SetBlocking(fd_, false);
  std::int64_t progressAt = NowMs();
  bool deviceSpins = false;
  bool ok = true;
  while (!bytes.empty()) {
    if (watch.interrupted && watch.interrupted()) {
      interrupted_ = true;
      ok = false;
      break;
    }
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      progressAt = NowMs();
      deviceSpins = false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;  // the watch is asked first
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
      if (n == 0) errno = EIO;
      ok = false;
      break;
    }
    pollfd fds[2] = {{fd_, POLLOUT, 0}, {watch.inputFd, POLLIN, 0}};
    // Only the input when the device said "writable" and then took nothing.
    pollfd* from = deviceSpins ? &fds[1] : &fds[0];
    const nfds_t count = static_cast<nfds_t>((deviceSpins ? 0 : 1) + (watch.inputFd >= 0 ? 1 : 0));
    const int r = ::poll(from, count, deviceSpins ? BusyDeviceMs : WatchStepMs);
    deviceSpins = r > 0 && !deviceSpins && (fds[0].revents & POLLOUT) != 0;
    if (!stallTold_ && watch.stalled && NowMs() - progressAt >= StallMs) {
      stallTold_ = true;
      watch.stalled();
    }
  }
  const int err = errno;
  SetBlocking(fd_, true);
  errno = err;
  return ok;
}

bool PrinterTarget::Write(std::string_view bytes, const WriteWatch* watch) {
  interrupted_ = false;
  if (bytes.empty()) return true;  // not yet a job's first byte
  bool ready = fd_ >= 0;
  // A command that could not be started for the job's first bytes is not
  // started for the rest: it would print a job without its beginning.
  if (!ready && kind_ == PrinterKind::Command && inJob_ && jobFailed_) return false;
  if (!ready) ready = kind_ == PrinterKind::Command ? StartCommand() : Open(true);
  if (ready && (watch ? WriteWatched(bytes, *watch) : WriteAll(fd_, bytes))) return true;
  const int err = errno;
  jobFailed_ = true;
  if (!ready && kind_ == PrinterKind::Command) {
    logged_ = false;
    failure_ = CommandFailure{.startError = err};
  }
  // A device that went away is opened again by the next write or status check.
  if (ready && kind_ == PrinterKind::Device &&
      (err == ENODEV || err == ENXIO || err == EBADF || err == EPIPE))
    Close();
  errno = err;
  return false;
}

}  // namespace printing
