/*
 * Checks the speaker through the tones recorded in State().tones, each with a pitch and a length.
 * The length is the time that passes on the NowMs clock between switching a pitch on and ending
 * it.
 */
#include "platform/speaker.h"

#include <gtest/gtest.h>

#include "platform/headless_backend.h"

namespace platform {
namespace {

TEST(SpeakerTest, ErrorBeepIsTwoTonesOnTheClock) {
  HeadlessSession session;
  const std::int64_t start = NowMs();
  ErrorBeep();
  EXPECT_EQ(NowMs() - start, 250);
  ASSERT_EQ(State().tones.size(), 2u);
  EXPECT_EQ(State().tones[0].hz, 800);
  EXPECT_EQ(State().tones[0].ms, 150);
  EXPECT_EQ(State().tones[1].hz, 600);
  EXPECT_EQ(State().tones[1].ms, 100);
  EXPECT_EQ(session.backend().Tones().size(), 2u);
}

TEST(SpeakerTest, ToneLastsFromOnToOffAndANewPitchEndsTheOldOne) {
  HeadlessSession session;
  SpeakerOn(440);
  WaitMs(30);
  // There is no SpeakerOff in between: the new pitch itself closes the 440 tone at 30 ms.
  SpeakerOn(880);
  WaitMs(70);
  SpeakerOff();
  SpeakerOff();  // already off: nothing more
  ASSERT_EQ(State().tones.size(), 2u);
  EXPECT_EQ(State().tones[0].hz, 440);
  EXPECT_EQ(State().tones[0].ms, 30);
  EXPECT_EQ(State().tones[1].hz, 880);
  EXPECT_EQ(State().tones[1].ms, 70);
}

TEST(SpeakerTest, QuietSilencesTheBellButNotTheWait) {
  Settings quiet;
  quiet.quiet = true;
  HeadlessSession session(quiet);
  const std::int64_t start = NowMs();
  ErrorBeep();
  // The beep takes its 150 + 100 ms even when quiet, so a program's timing does not depend on the
  // setting.
  EXPECT_EQ(NowMs() - start, 250);
  EXPECT_TRUE(State().tones.empty());
  EXPECT_TRUE(session.backend().Tones().empty());
}

}  // namespace
}  // namespace platform
