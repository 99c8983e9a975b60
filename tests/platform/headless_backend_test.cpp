/*
 * Runs the platform with no terminal: the screen is read back as text and keys come from a script
 * on a virtual clock. A HeadlessSession has to exist first, because calls such as PutText and
 * GetKey act on the running session without being handed it. Its end must leave nothing behind for
 * the next one.
 */
#include "platform/headless_backend.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/heap.h"
#include "platform/input/keyboard.h"
#include "platform/program_end.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"
#include "platform/speaker.h"

namespace platform {
namespace {

TEST(HeadlessBackendTest, DumpShowsTheFrameAsUtf8Lines) {
  HeadlessSession session;
  DrawFrame(1, 1, 3, 3, 7, 0, 2);
  PutText(2, 2, 7, 0, std::string(1, static_cast<char>(250)));
  Present();
  std::istringstream dump(session.backend().Dump());
  std::string line;
  int lines = 0;
  std::string first, second;
  while (std::getline(dump, line)) {
    if (lines == 0) first = line;
    if (lines == 1) second = line;
    ++lines;
  }
  EXPECT_EQ(lines, 25);
  // Lengths are in UTF-8 bytes: three line characters of 3 bytes make 9, and 3 + 2 + 3 below make
  // 8.
  EXPECT_EQ(first.substr(0, 9), "╔═╗");
  EXPECT_EQ(second.substr(0, 8), "║·║");
}

TEST(HeadlessBackendTest, DelaysCountFromThePreviousRead) {
  HeadlessSession session;
  HeadlessBackend& input = session.backend();
  input.PushKey('a', 300);
  input.PushKey('b', 500);
  EXPECT_EQ(GetKey(), 'a');
  EXPECT_EQ(NowMs(), 300);
  // The clock goes from 300 to 500; b is due at 300 + 500 = 800.
  input.AdvanceClock(200);
  EXPECT_FALSE(KeyWaiting()) << "b is due 500 ms after a was read";
  EXPECT_EQ(GetKey(), 'b');
  EXPECT_EQ(NowMs(), 800);
}

TEST(HeadlessBackendTest, AFatalEndLeavesThePlatformUsableForTheNext) {
  {
    Settings small;
    small.heapBytes = 64;
    HeadlessSession session(small);
    // Fills the heap, so a leftover block would show in the next session.
    AllocBlock(64);
    OpenWindow(1, 1, 10, 5, 7, 0, 1);
    EXPECT_THROW(EndProgram(10), ProgramExit);
  }
  HeadlessSession next;
  EXPECT_EQ(OpenWindowCount(), 0);
  EXPECT_EQ(LargestFree(), Settings{}.heapBytes);
  next.backend().PushKey('k');
  EXPECT_EQ(GetKey(), 'k');
}

TEST(HeadlessBackendTest, SecondSessionAtOnceIsAnError) {
  HeadlessSession session;
  EXPECT_THROW(HeadlessSession second, std::logic_error);
  // The refused session must not shut down the first.
  EXPECT_TRUE(PlatformReady());
}

}  // namespace
}  // namespace platform
