#include "platform/program_end.h"

#include <cstdio>
#include <cstdlib>

#include "platform/ctrl_break.h"
#include "platform/dos/dos_state.h"
#include "platform/printer/printer_report.h"
#include "platform/screen/screen.h"
#include "platform/state.h"

namespace platform {

void EndProgramWithMessage(int code, std::string_view text) {
  PlatformState& s = State();
  ShutdownDos(s.dos);
  if (s.backend) s.backend->Restore();
  // A test must be able to read the code and go on; HeadlessSession's
  // destructor finishes the shutdown.
  if (s.headless) throw ProgramExit{code};
  // The user's own screen is back: the last words go there.
  if (!text.empty()) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  WritePrinterCommandReportNow();
  std::exit(code);
}

void EndProgram(int code) { EndProgramWithMessage(code, {}); }

void EndProgramKeepingScreen(int code) {
  PlatformState& s = State();
  if (s.backend) {
    Present();
    s.backend->KeepScreenOnRestore();
  }
  EndProgramWithMessage(code, {});
}

}  // namespace platform
