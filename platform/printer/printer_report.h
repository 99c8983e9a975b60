// What the user is told at the end about a printer command that failed: the
// screen only said "Printer Error. Check Printer", and what the command
// itself printed went to its log, never to the terminal.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// How a job of a printer command went wrong.
struct CommandFailure {
  int waitStatus = 0;           // as waitpid gave it, when the command ran
  bool ran = false;             // it was started and waited for
  bool stoppedReading = false;  // it closed its input before the job's end
  int startError = 0;           // errno when it could not be started
};

// Lines for standard error about the last job of a printer command when it
// failed; empty when it went through (or no command has run).
std::string_view PrinterCommandReport();
// Made from the command (without its "|"), what went wrong and the log the
// command's output went to (empty: none); the log's last line is its last
// message.
void ReportPrinterCommandFailure(std::string_view command, const CommandFailure& failure,
                                 const std::string& logPath);
void ClearPrinterCommandReport();
// Async-signal-safe: writes the report to standard error, if there is one.
void WritePrinterCommandReportNow();

}  // namespace platform
