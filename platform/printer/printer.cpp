#include "platform/printer/printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/dos/dos_state.h"
#include "platform/printer/printer_report.h"
#include "platform/printer/printer_status.h"
#include "platform/state.h"

namespace platform {

namespace {

constexpr unsigned UsbPrinterMajor = 180;  // usblp; the parallel lp driver is 6

PrinterChannel& Channel() { return State().dos.printer; }

bool MayCreate(const PrinterChannel& p) { return !p.path.starts_with("/dev/"); }

// A file is appended to, and created when missing once there is something
// to print; a device (or a fifo) is opened without waiting for it and then
// written to blocking. A missing device node is never made into a file.
bool OpenTarget(PrinterChannel& p, bool create) {
  create = create && MayCreate(p);
  const int fd =
      open(p.path.c_str(),
           O_WRONLY | O_APPEND | (create ? O_CREAT : 0) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  p.kind = S_ISREG(st.st_mode) ? PrinterKind::File : PrinterKind::Device;
  p.fd = fd;
  return true;
}

void CloseTarget(PrinterChannel& p) {
  if (p.fd >= 0) close(p.fd);
  p.fd = -1;
}

bool StartCommand(PrinterChannel& p) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  int out = open(p.captureFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  p.logged = out >= 0;
  if (out < 0) out = open("/dev/null", O_WRONLY | O_CLOEXEC);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
  if (out >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDERR_FILENO);
  }
  // The command gets the signals as a shell would give them (SIGPIPE and
  // SIGXFSZ are ignored here) and a process group of its own, away from the
  // terminal.
  posix_spawnattr_t attrs;
  posix_spawnattr_init(&attrs);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attrs, &defaults);
  posix_spawnattr_setsigmask(&attrs, &none);
  posix_spawnattr_setpgroup(&attrs, 0);
  posix_spawnattr_setflags(&attrs,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  char sh[] = "sh", dashC[] = "-c";
  std::string command = p.command;
  char* argv[] = {sh, dashC, command.data(), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, "/bin/sh", &actions, &attrs, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attrs);
  close(pipeFds[0]);
  if (out >= 0) close(out);
  if (rc != 0) {
    close(pipeFds[1]);
    errno = rc;
    return false;
  }
  p.fd = pipeFds[1];
  p.pid = pid;
  return true;
}

// Closes the pipe so that the command sees the end of its job and waits for
// it; true when the whole job reached it and it exited with status 0. The
// outcome is kept for the report at the program's end.
bool FinishCommand(PrinterChannel& p) {
  CloseTarget(p);
  int status = 0;
  pid_t r;
  do {
    r = waitpid(p.pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  p.pid = -1;
  if (r < 0) status = W_EXITCODE(127, 0);  // reaped elsewhere: its end is unknown
  const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !p.jobFailed;
  if (ok) {
    ClearPrinterCommandReport();
  } else {
    ReportPrinterCommandFailure(p.command,
                                {.waitStatus = status, .ran = true, .stoppedReading = p.jobFailed},
                                p.logged ? p.captureFile : std::string());
  }
  return ok;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

void OpenPrinter(PrinterChannel& p, const std::string& target, const std::string& startDir) {
  p = PrinterChannel{};
  ClearPrinterCommandReport();
  p.captureFile = startDir + "/LPT1.LOG";
  if (!target.empty() && target.front() == '|') {
    p.kind = PrinterKind::Command;
    p.command = target.substr(1);
    return;
  }
  p.path = target.empty() ? startDir + "/LPT1.PRN" : target;
  if (p.path.front() != '/') p.path = startDir + "/" + p.path;
  // A target that cannot be opened now is tried again at each status check.
  OpenTarget(p, false);
}

void ClosePrinter(PrinterChannel& p) {
  if (p.pid >= 0) FinishCommand(p);
  CloseTarget(p);
  p.inJob = false;
}

int PrinterStatus() {
  PrinterChannel& p = Channel();
  if (p.kind == PrinterKind::Command)
    return access("/bin/sh", X_OK) == 0 ? printer_status::Ready : printer_status::OffLine;
  struct stat st {};
  // A file removed since it was opened would swallow the output unseen.
  if (p.fd >= 0 && p.kind == PrinterKind::File && (fstat(p.fd, &st) != 0 || st.st_nlink == 0))
    CloseTarget(p);
  if (p.fd < 0 && !OpenTarget(p, false)) {
    // A file that is not there yet is ready when it can be made.
    const bool creatable =
        errno == ENOENT && MayCreate(p) &&
        access(p.path.substr(0, p.path.rfind('/') + 1).c_str(), W_OK | X_OK) == 0;
    return creatable ? printer_status::Ready : printer_status::OffLine;
  }
  if (p.kind == PrinterKind::File || fstat(p.fd, &st) != 0 || !S_ISCHR(st.st_mode))
    return printer_status::Ready;
  int lp = 0;
  if (ioctl(p.fd, LPGETSTATUS, &lp) == 0)
    return MapLpStatus(lp, major(st.st_rdev) != UsbPrinterMajor);
  if (errno == ENOTTY || errno == EINVAL) return printer_status::Ready;  // writable, no status
  // Unplugged or failing: opened again at the next check.
  CloseTarget(p);
  return printer_status::OffLine;
}

void PrinterBeginJob() {
  PrinterChannel& p = Channel();
  if (p.pid >= 0) FinishCommand(p);  // bytes sent outside a job made a job of their own
  p.inJob = true;
  p.jobFailed = false;
}

bool PrinterEndJob() {
  PrinterChannel& p = Channel();
  bool ok = !p.jobFailed;
  if (p.kind == PrinterKind::Command && p.pid >= 0) ok = FinishCommand(p);
  // A file or device has nothing buffered: every write went out at once.
  p.inJob = false;
  p.jobFailed = false;
  return ok;
}

bool PrinterWrite(std::string_view bytes) {
  PrinterChannel& p = Channel();
  if (bytes.empty()) return true;  // not yet a job's first byte
  bool ready = p.fd >= 0;
  // A command that could not be started for the job's first bytes is not
  // started for the rest: it would print a job without its beginning.
  if (!ready && p.kind == PrinterKind::Command && p.inJob && p.jobFailed) return false;
  if (!ready) ready = p.kind == PrinterKind::Command ? StartCommand(p) : OpenTarget(p, true);
  if (ready && WriteAll(p.fd, bytes)) return true;
  const int err = errno;
  p.jobFailed = true;
  if (!ready && p.kind == PrinterKind::Command)
    ReportPrinterCommandFailure(p.command, {.startError = err}, {});
  // A device that went away is opened again by the next write or status check.
  if (ready && p.kind == PrinterKind::Device &&
      (err == ENODEV || err == ENXIO || err == EBADF || err == EPIPE))
    CloseTarget(p);
  return false;
}

}  // namespace platform
