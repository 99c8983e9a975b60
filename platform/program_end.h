// Program end.
#pragma once

namespace platform {

// Thrown instead of ending the process when the platform runs headless, so
// a test can read the exit code.
struct ProgramExit {
  int code;
};

// Restores the terminal, closes files and the printer channel, ends with code.
[[noreturn]] void EndProgram(int code);

}  // namespace platform
