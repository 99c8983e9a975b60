/*
 * Times tones with the backend's clock and passes a tone on when it ends, since its length is
 * known only then.
 */
#include "platform/speaker.h"

#include "platform/screen/screen.h"
#include "platform/state.h"

namespace platform {

void SpeakerOn(int hz) {
  PlatformState& s = State();
  // A new pitch ends the tone that was sounding.
  if (s.toneHz != 0) SpeakerOff();
  s.toneHz = hz;
  s.toneStart = NowMs();
}

void SpeakerOff() {
  PlatformState& s = State();
  if (s.toneHz == 0) return;
  const int ms = static_cast<int>(NowMs() - s.toneStart);
  const int hz = s.toneHz;
  s.toneHz = 0;
  // Checked after toneHz is cleared, so a quiet tone still counts as ended.
  if (s.settings.quiet) return;
  s.backend->Tone(hz, ms);
  s.tones.push_back({hz, ms});
}

void WaitMs(int ms) {
  if (ms <= 0) return;
  // Shows pending writes before the program stops drawing for the wait.
  Present();
  State().backend->Sleep(ms);
}

void Beep(int hz, int ms) {
  SpeakerOn(hz);
  WaitMs(ms);
  SpeakerOff();
}

void ErrorBeep() {
  Beep(800, 150);
  Beep(600, 100);
}

std::int64_t NowMs() { return State().backend->NowMs(); }

}  // namespace platform
