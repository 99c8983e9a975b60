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
// As EndProgram, but the last screen stays visible in the terminal afterwards.
[[noreturn]] void EndProgramKeepingScreen(int code);

}  // namespace platform
