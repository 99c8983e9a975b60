// Speaker and time. A tone is the terminal bell.
#pragma once

#include <cstdint>

namespace platform {

void SpeakerOn(int hz);
void SpeakerOff();
void WaitMs(int ms);  // not cut short by keys
// SpeakerOn, WaitMs, SpeakerOff: a tone of hz for ms that the caller waits out.
void Beep(int hz, int ms);
void ErrorBeep();  // 800 Hz for 150 ms, then 600 Hz for 100 ms
std::int64_t NowMs();

}  // namespace platform
