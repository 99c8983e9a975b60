// Where a program's print job goes: a file appended to, a printer device
// with its status, or "|COMMAND", a command started once a job that gets
// the job on its standard input. The label program's LPT1 and the merge's
// printer are both one of these.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace printing {

// The BIOS printer status, as the label program's printer check reads it.
namespace printer_status {
inline constexpr int Ready = 0, OutOfPaper = 1, OffLine = 2, Busy = 3, IoError = 4;
}

// lpStatus: the byte of the parallel port's status register as the lp and
// usblp drivers report it (LPGETSTATUS). hasBusyBit is false for a USB
// printer, whose status carries no busy line (the bit reads as busy there).
int MapLpStatus(int lpStatus, bool hasBusyBit);

enum class PrinterKind { File, Device, Command };

// How a job of a printer command went wrong.
struct CommandFailure {
  int waitStatus = 0;           // as waitpid gave it, when the command ran
  bool ran = false;             // it was started and waited for
  bool stoppedReading = false;  // it closed its input before the job's end
  int startError = 0;           // errno when it could not be started
};

// Lines for standard error, each starting with "program: ", on how the
// command (without its "|") failed, and its last message from the log its
// output went to (empty: none).
std::string CommandFailureReport(std::string_view program, std::string_view command,
                                 const CommandFailure& failure, const std::string& logPath);

// How long a command may take nothing before the user is told.
inline constexpr int StallMs = 10000;

// What a write that has to wait for the printer keeps an eye on.
struct WriteWatch {
  int inputFd = -1;                   // woken at once when it has input (-1: none)
  std::function<bool()> interrupted;  // asked while waiting; true abandons the write
  std::function<void()> stalled;      // once a job, after StallMs without progress
};

// What is wrong with a --printer value, for a bad command line: empty, or
// a "|" with no command after it. Nothing when it can be used.
std::optional<std::string> PrinterTargetProblem(std::string_view target);

class PrinterTarget {
 public:
  // target: a path (relative to `folder`), "|COMMAND", or empty for
  // LPT1.PRN in `folder`; a command's output goes to LPT1.LOG in `folder`.
  // A file or device that cannot be opened now is tried again later.
  PrinterTarget(const std::string& target, const std::string& folder);
  // Ends a job in progress as EndJob does.
  ~PrinterTarget();
  PrinterTarget(const PrinterTarget&) = delete;
  PrinterTarget& operator=(const PrinterTarget&) = delete;

  PrinterKind kind() const { return kind_; }
  const std::string& path() const { return path_; }        // file or device
  const std::string& command() const { return command_; }  // without the "|"
  // The target in a message: the path, or `the printer command "..."`.
  std::string Name() const;

  // One of printer_status. A command is ready when a shell can be run.
  int Status();
  // Why a file is not ready when Status says off line; Unknown for a
  // device, a command, or a file with nothing wrong that can be named.
  enum class NotReady { Unknown, FolderMissing, FolderNotWritable, FileNotWritable };
  NotReady NotReadyCause() const;
  // The cause in words ("its folder /x is not writable"); empty for Unknown.
  std::string NotReadyReason() const;

  // Marks of a print job: a command gets one run per job.
  void BeginJob();
  // Handed on at once; false on any error, or when `watch` interrupted it.
  bool Write(std::string_view bytes, const WriteWatch* watch = nullptr);
  // Ends the job (a command's input is closed and it is waited for); false
  // when the job could not be finished.
  bool EndJob();
  // Ends the job unfinished: a command's process group is ended before its
  // input is closed, so that it takes nothing of the job as whole; a file
  // keeps what was written.
  void AbortJob();

  bool inJob() const { return inJob_; }
  bool interrupted() const { return interrupted_; }  // the last Write was
  // The command of the job in progress, whose process group bears its
  // number; -1 when none runs.
  pid_t commandPid() const { return pid_; }
  // How the last job of the command failed; nothing when it went through
  // or no command ran since.
  const std::optional<CommandFailure>& failure() const { return failure_; }
  const std::string& logPath() const { return logged_ ? logFile_ : noLog_; }
  // Where a signal handler finds the running command: set as soon as it is
  // started, cleared before it is reaped (null: nowhere).
  void SetPidSlot(volatile std::sig_atomic_t* slot) { pidSlot_ = slot; }

 private:
  bool Open(bool create);
  void Close();
  bool StartCommand();
  bool FinishCommand();
  bool WriteWatched(std::string_view bytes, const WriteWatch& watch);

  PrinterKind kind_ = PrinterKind::File;
  std::string path_, command_, logFile_, noLog_;
  bool logged_ = false;  // the running command's output goes to logFile_
  int fd_ = -1;          // file, device or the pipe to the command
  pid_t pid_ = -1;
  bool inJob_ = false;
  bool jobFailed_ = false;  // a write of this job failed
  bool interrupted_ = false;
  bool stallTold_ = false;
  std::optional<CommandFailure> failure_;
  volatile std::sig_atomic_t* pidSlot_ = nullptr;
};

// Async-signal-safe: ends the process group of the command `pid` leads
// (SIGTERM, a moment for it to go, then SIGKILL) and reaps it. The caller
// closes the command's input only after this.
void EndCommandGroupNow(pid_t pid);

}  // namespace printing
