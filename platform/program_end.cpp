#include "platform/program_end.h"

#include <cstdlib>

#include "platform/dos_state.h"
#include "platform/state.h"

namespace platform {

void EndProgram(int code) {
  PlatformState& s = State();
  ShutdownDos(s.dos);
  if (s.backend) s.backend->Restore();
  // A test must be able to read the code and go on; HeadlessSession's
  // destructor finishes the shutdown.
  if (s.headless) throw ProgramExit{code};
  std::exit(code);
}

}  // namespace platform
