// The printer port LPT1: a file, a device or a "|COMMAND" spooler.
#pragma once

#include <string_view>

namespace platform {

namespace printer_status {
inline constexpr int Ready = 0, OutOfPaper = 1, OffLine = 2, Busy = 3, IoError = 4;
}

int PrinterStatus();
// Marks of a print job, so that a command target gets one job per print job.
void PrinterBeginJob();
// false when the job could not be finished (a command exiting non-zero).
bool PrinterEndJob();
// Handed on at once; false on any error (a closed pipe included).
bool PrinterWrite(std::string_view bytes);

}  // namespace platform
