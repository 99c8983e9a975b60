// Arbitrary terminal bytes, with arbitrary gaps in time, into the key decoder.
// Invariants: every byte is eventually consumed (nothing stays pending once
// the Esc wait is over) and the deadline is never negative while pending.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/input/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::KeyDecoder decoder;
  std::vector<platform::DosKey> out;
  std::int64_t now = 0;
  for (std::size_t i = 0; i < size; ++i) {
    // A byte of 0xFE followed by another byte is a pause of that many ms.
    if (data[i] == 0xFE && i + 1 < size) {
      now += data[++i];
      platform::DecoderTick(decoder, now, out);
      continue;
    }
    platform::InputEvent ev;
    ev.kind = platform::InputEvent::Kind::Byte;
    ev.byte = data[i];
    platform::DecoderFeed(decoder, ev, now, out);
    int deadline = platform::DecoderDeadline(decoder, now);
    if (deadline < -1) std::abort();
  }
  now += 10 * platform::EscWaitMs;
  platform::DecoderTick(decoder, now, out);
  if (platform::DecoderDeadline(decoder, now) != -1) std::abort();
  return 0;
}
