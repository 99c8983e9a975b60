// Turns terminal input (bytes, library-decoded keys) and the time into DOS
// keys. Pure: fed from outside, so a lone Esc or an Alt pair is testable
// without sleeping.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace platform {

// How long an Esc waits for the rest of a sequence before it counts alone.
inline constexpr int EscWaitMs = 50;

struct KeyDecoder {
  std::string pending;  // bytes of an unfinished sequence
  std::int64_t pendingSince = 0;
  // The terminal's 8-bit set (Backend::TypedCharacters); null: UTF-8.
  const std::array<std::int16_t, 256>* typed = nullptr;
  // Letters typed that code page 437 lacks, since the caller last looked:
  // refused keys, which the caller beeps for.
  int refused = 0;
};

// Feeds one Byte or Named event that arrived at nowMs; appends finished keys.
void DecoderFeed(KeyDecoder& d, const InputEvent& ev, std::int64_t nowMs, std::vector<DosKey>& out);
// No input came: an unfinished sequence whose time is up is flushed as keys.
void DecoderTick(KeyDecoder& d, std::int64_t nowMs, std::vector<DosKey>& out);
// Milliseconds until DecoderTick is due; -1 when nothing is pending.
int DecoderDeadline(const KeyDecoder& d, std::int64_t nowMs);

}  // namespace platform
