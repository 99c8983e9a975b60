/*
 * Runs print jobs on the one printer target that the DOS state owns, and keeps the texts standard
 * error gets if a job fails or is cut short. A job goes PrinterBeginJob, then PrinterWrite with
 * PrinterJobProgress as labels go out, then PrinterEndJob or PrinterAbortJob. The target stores
 * the running command's process id in a slot here, which lets a signal handler end that command
 * without touching the program state.
 */
#include "platform/printer/printer.h"

#include <unistd.h>

#include <csignal>

#include "platform/ctrl_break.h"
#include "platform/dos/dos_state.h"
#include "platform/printer/printer_report.h"
#include "platform/state.h"

namespace platform {

namespace {

// The command of the job in progress, for the signal handlers (0: none).
volatile std::sig_atomic_t runningCommand = 0;

// Valid only between OpenPrinter and ClosePrinter: the pointer is not checked.
printing::PrinterTarget& Target() { return *State().dos.printer; }

struct JobWatch {
  printing::WriteWatch watch;
  std::function<void()> onStall;
};

JobWatch& Watch() {
  static JobWatch w;
  return w;
}

// Makes the report match the target's present state: a failure replaces the text, and no failure
// empties it, so an earlier job's message does not linger.
void KeepReport() {
  const printing::PrinterTarget& t = Target();
  if (t.failure())
    SetPrinterCommandReport(
        printing::CommandFailureReport("tessivo", t.command(), *t.failure(), t.logPath()));
  else
    ClearPrinterCommandReport();
}

std::string Counted(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

void OpenPrinter(DosState& dos, const std::string& target, const std::string& startDir) {
  dos.printer = std::make_unique<printing::PrinterTarget>(target, startDir);
  dos.printer->SetPidSlot(&runningCommand);
  ClearPrinterCommandReport();
  SetPrinterInterruptLine({});
}

void ClosePrinter(DosState& dos) {
  if (!dos.printer) return;
  // The program ends in the middle of a job (its terminal went away): the
  // job is not printed half. Bytes sent outside a job are a job finished.
  if (dos.printer->inJob()) dos.printer->AbortJob();
  dos.printer.reset();
}

int PrinterStatus() { return Target().Status(); }

printing::PrinterTarget::NotReady PrinterNotReadyCause() { return Target().NotReadyCause(); }

void ReportPrinterNotReady() {
  const printing::PrinterTarget& t = Target();
  const std::string reason = t.NotReadyReason();
  SetPrinterCommandReport("tessivo: the printer " + t.Name() + " was not ready" +
                          (reason.empty() ? "" : " (" + reason + ")") + "; nothing was printed\n");
}

void PrinterBeginJob(std::function<void()> onStall) {
  printing::PrinterTarget& t = Target();
  t.BeginJob();
  KeepReport();
  JobWatch& w = Watch();
  w.onStall = std::move(onStall);
  // The terminal wakes a waiting write at once; the headless input is
  // looked at between the waits.
  w.watch.inputFd = State().headless ? -1 : STDIN_FILENO;
  w.watch.interrupted = [] { return BreakPending(); };
  // Looks the callback up through Watch() at call time, so it captures nothing and runs the
  // onStall of the current job.
  w.watch.stalled = [] {
    if (Watch().onStall) Watch().onStall();
  };
}

bool PrinterEndJob() {
  const bool ok = Target().EndJob();
  KeepReport();
  SetPrinterInterruptLine({});
  return ok;
}

bool PrinterWrite(std::string_view bytes) {
  printing::PrinterTarget& t = Target();
  const bool ok = t.Write(bytes, &Watch().watch);
  // A write stopped by a waiting Ctrl-C is not a printer failure, so the report stays as it was.
  if (!ok && !t.interrupted()) KeepReport();
  return ok;
}

bool PrinterWriteInterrupted() { return Target().interrupted(); }

// Replaces the interrupt line with the latest count; the noun follows the total, so 0 of 1 gives
// "0 of 1 label" and 1 of 12 gives "1 of 12 labels".
void PrinterJobProgress(int labelsSent, int labelsTotal) {
  const printing::PrinterTarget& t = Target();
  std::string after;
  switch (t.kind()) {
    case printing::PrinterKind::Command:
      after = ", which was ended before its input was closed, so it prints nothing";
      break;
    case printing::PrinterKind::File:
      after = ", which keeps them";
      break;
    case printing::PrinterKind::Device:
      break;
  }
  SetPrinterInterruptLine("tessivo: interrupted: " + std::to_string(labelsSent) + " of " +
                          Counted(labelsTotal, "label", "labels") + " sent to " + t.Name() + after +
                          "\n");
}

// Leaves the interrupt line set, unlike PrinterEndJob, so it can still be written when the program
// ends.
void PrinterAbortJob() { Target().AbortJob(); }

void EndPrinterCommandNow() {
  const auto pid = static_cast<pid_t>(runningCommand);
  if (pid <= 0) return;
  // Cleared before the group is ended, so a repeated call finds 0 and returns.
  runningCommand = 0;
  printing::EndCommandGroupNow(pid);
}

}  // namespace platform
