#include "platform/state.h"

#include <stdexcept>

#include "platform/heap.h"

namespace platform {

namespace {
PlatformState& Storage() {
  static PlatformState state;
  return state;
}
}  // namespace

PlatformState& State() { return Storage(); }

void InitPlatform(const Settings& settings, std::unique_ptr<Backend> backend, bool headless) {
  if (PlatformReady()) throw std::logic_error("InitPlatform: the platform is already running");
  if (!backend) throw std::logic_error("InitPlatform: no backend");
  PlatformState& s = Storage();
  // Every service starts from its power-on state, also after an earlier session.
  s = PlatformState{};
  s.settings = settings;
  s.backend = std::move(backend);
  s.headless = headless;
  InitHeap(s.heap, settings.heapBytes);
  try {
    InitDos(s.dos, s.settings);
  } catch (...) {
    // Not started: the next InitPlatform must be able to try again.
    s.backend.reset();
    throw;
  }
}

void ShutdownPlatform() {
  PlatformState& s = Storage();
  if (!s.backend) return;
  ShutdownDos(s.dos);
  s.backend->Restore();
  s.backend.reset();
  s.windows.clear();
  InitHeap(s.heap, 0);
}

bool PlatformReady() { return Storage().backend != nullptr; }

}  // namespace platform
