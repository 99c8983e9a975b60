// The printer port LPT1: a file, a device or a "|COMMAND" spooler.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "printing/host/printer_target.h"

namespace platform {

namespace printer_status = printing::printer_status;

int PrinterStatus();
// Why LPT1 is not ready when PrinterStatus says so (a file's folder that is
// not writable, say).
printing::PrinterTarget::NotReady PrinterNotReadyCause();
// After a job the printer was not ready for: keeps a line for standard
// error at the end, saying that nothing was printed and why.
void ReportPrinterNotReady();

// Marks of a print job, so that a command target gets one job per print job.
// onStall is called once when the printer has taken nothing for a while.
void PrinterBeginJob(std::function<void()> onStall = {});
// false when the job could not be finished (a command exiting non-zero).
bool PrinterEndJob();
// Handed on at once; false on any error (a closed pipe included), and when
// a Ctrl-C waits (PrinterWriteInterrupted tells which).
bool PrinterWrite(std::string_view bytes);
bool PrinterWriteInterrupted();
// What the job has sent, for the line on standard error when the program
// is ended before the job's end (Ctrl-C, SIGTERM, SIGHUP).
void PrinterJobProgress(int labelsSent, int labelsTotal);
// Ends the job unfinished: a command is ended before its input is closed,
// so that it prints nothing; a file keeps what was written.
void PrinterAbortJob();

// Async-signal-safe: ends the running printer command's process group, if
// any, so that nothing of an unfinished job is printed.
void EndPrinterCommandNow();

}  // namespace platform
