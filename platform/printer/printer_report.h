// What the user is told on standard error at the end about the printer:
// the screen only said "Printer Error. Check Printer" (or that nothing was
// printed), and what a command printed went to its log, not the terminal.
// Fixed buffers, so that a signal handler can write them.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Lines about the last job when it failed (how a printer command ended and
// its last message, or a printer that was not ready); empty when it went
// through or no job has run.
std::string_view PrinterCommandReport();
void SetPrinterCommandReport(const std::string& text);
void ClearPrinterCommandReport();
// The line for an end in the middle of a job: what was sent, and where.
void SetPrinterInterruptLine(const std::string& text);
std::string_view PrinterInterruptLine();
// Async-signal-safe: writes the interrupt line and the report to standard
// error, where there are any.
void WritePrinterCommandReportNow();

}  // namespace platform
