// What a frame costs in the portable layer, over the headless backend: an
// unchanged frame (every key wait sends one), a highlight moved between two
// list rows, a full repaint, and one console byte (the picture listing
// writes names a byte at a time, each write checking for Ctrl-Break).
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/screen/console.h"
#include "platform/screen/cursor.h"
#include "platform/headless_backend.h"
#include "platform/screen/screen.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double NanosecondsPer(int rounds, F&& f) {
  const auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) f(i);
  const std::chrono::duration<double, std::nano> took = Clock::now() - start;
  return took.count() / rounds;
}

void DrawList(int highlighted) {
  for (int row = 0; row < 16; ++row) {
    const bool on = row == highlighted;
    platform::PutText(30, 6 + row, on ? 0 : 14, on ? 7 : 0, "F" + std::to_string(row) + ".SDR        ");
  }
}

}  // namespace

int main() {
  platform::HeadlessSession session;
  platform::HeadlessBackend& backend = session.backend();
  constexpr int Rounds = 200000;

  DrawList(0);
  platform::Present();
  const double unchanged = NanosecondsPer(Rounds, [](int) { platform::Present(); });

  const std::size_t before = backend.BytesWritten();
  DrawList(1);
  platform::Present();
  const std::size_t moveCells = backend.BytesWritten() - before;
  const double move = NanosecondsPer(Rounds, [](int i) {
    DrawList(i % 16);
    platform::Present();
  });

  const double full = NanosecondsPer(Rounds / 10, [](int) {
    platform::State().shownValid = false;
    platform::Present();
  });

  platform::MoveCursor(1, 1);
  const double consoleByte = NanosecondsPer(Rounds, [](int) { platform::ConsoleWrite("x"); });

  std::printf("unchanged frame        %8.0f ns\n", unchanged);
  std::printf("highlight move         %8.0f ns  (%zu cells sent)\n", move, moveCells);
  std::printf("full repaint           %8.0f ns  (2000 cells sent)\n", full);
  std::printf("console byte           %8.0f ns\n", consoleByte);
  return 0;
}
