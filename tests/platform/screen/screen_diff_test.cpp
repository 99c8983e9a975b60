#include "platform/screen/screen_diff.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/headless_backend.h"
#include "platform/screen/console.h"
#include "platform/screen/cursor.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"

namespace platform {
namespace {

class ScreenDiffTest : public ::testing::Test {
 protected:
  HeadlessSession session;
  HeadlessBackend& shown = session.backend();

  std::size_t CellsSentBy(void (*draw)()) {
    Present();
    const std::size_t before = shown.BytesWritten();
    draw();
    Present();
    return shown.BytesWritten() - before;
  }
};

// A list of 16 rows of 20 columns, as the picker draws it.
void DrawList(int highlighted) {
  for (int row = 0; row < 16; ++row) {
    const bool on = row == highlighted;
    PutText(30, 6 + row, on ? 0 : 14, on ? 7 : 0, "ENTRY" + std::to_string(row) + "         ");
  }
}

TEST_F(ScreenDiffTest, FirstFrameSendsTheWholeScreen) {
  Present();
  EXPECT_EQ(shown.BytesWritten(), 25u * 80u);
  EXPECT_EQ(CellsSentBy([] {}), 0u);
}

TEST_F(ScreenDiffTest, MovingAHighlightSendsOnlyTheTwoRowsChangedCells) {
  DrawList(3);
  const std::size_t sent = CellsSentBy([] { DrawList(4); });
  // Rows 3 and 4 change colour over the 15 cells each one writes.
  EXPECT_EQ(sent, 30u);
  EXPECT_EQ(shown.AttrAt(30, 9), ColourAttr(14, 0));
  EXPECT_EQ(shown.AttrAt(44, 10), ColourAttr(0, 7));
}

TEST_F(ScreenDiffTest, SmallGapsAreSentAlongAndLargeOnesAreNot) {
  EXPECT_EQ(CellsSentBy([] {
              PutText(10, 1, 7, 0, "x");
              PutText(14, 1, 7, 0, "x");  // 3 unchanged between: one run of 5
            }),
            5u);
  EXPECT_EQ(CellsSentBy([] {
              PutText(10, 2, 7, 0, "x");
              PutText(15, 2, 7, 0, "x");  // 4 unchanged between: two runs
            }),
            2u);
  EXPECT_EQ(shown.CharAt(14, 1), 'x');
  EXPECT_EQ(shown.CharAt(15, 2), 'x');
}

TEST_F(ScreenDiffTest, RedrawingTheSameCellsSendsNothing) {
  DrawList(3);
  EXPECT_EQ(CellsSentBy([] { DrawList(3); }), 0u);
}

TEST_F(ScreenDiffTest, CursorIsPlacedWhenItChanges) {
  Present();
  MoveCursor(12, 7);
  CursorBlock();
  EXPECT_EQ(CellsSentBy([] {}), 0u);
  EXPECT_EQ(shown.CursorX(), 12);
  EXPECT_EQ(shown.CursorY(), 7);
  EXPECT_EQ(shown.Shape(), CursorShape::Block);
}

TEST_F(ScreenDiffTest, ShownScreenMatchesTheBufferAfterEveryFrame) {
  DrawList(0);
  Present();
  DrawList(7);
  PutTextAttr(70, 25, 0x4E, "end of the screen");
  Present();
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      ASSERT_EQ(shown.CharAt(x, y), CharAt(x, y)) << x << "," << y;
      ASSERT_EQ(shown.AttrAt(x, y), AttrAt(x, y)) << x << "," << y;
    }
  }
}

// Work that never waits for a key still shows: a write reaches the backend
// once the oldest unshown one is ShowWithinMs old, by every kind of writer.
TEST_F(ScreenDiffTest, WritesReachTheBackendWhileTheProgramWorks) {
  struct WriterCase {
    const char* name;
    std::function<void(int)> write;  // a different cell for each step
    int x, y;                        // where the first step's mark lands
  };
  const WriterCase cases[] = {
      {"PutText", [](int i) { PutText(1 + i, 3, 7, 0, "#"); }, 1, 3},
      {"PutTextAttr", [](int i) { PutTextAttr(1 + i, 4, 0x1F, "#"); }, 1, 4},
      {"FillArea", [](int i) { FillArea(1 + i, 5, 1 + i, 5, 7, 1, '#'); }, 1, 5},
      {"ConsoleWrite",
       [](int i) {
         MoveCursor(1 + i, 6);
         ConsoleWrite("#");
       },
       1, 6},
      {"OpenWindow", [](int i) { OpenWindow(10 + i, 8, 20 + i, 10, 7, 1, 1); }, 10, 8},
  };
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClearArea(1, 1, 80, 25, 7, 0);
    Present();
    c.write(0);
    shown.AdvanceClock(ShowWithinMs - 1);
    c.write(1);
    EXPECT_EQ(shown.CharAt(c.x, c.y), ' ') << "sent before its time";
    shown.AdvanceClock(1);
    c.write(2);
    EXPECT_NE(shown.CharAt(c.x, c.y), ' ') << "not sent within " << ShowWithinMs << " ms";
    while (OpenWindowCount() > 0) CloseWindow();
  }
}

// A long step with no writes at all is announced by ShowScreenNow; the
// drawing of one key after a long wait for it goes out as one frame.
TEST_F(ScreenDiffTest, ShowScreenNowSendsAtOnceAndAKeysDrawingStaysOneFrame) {
  Present();
  PutText(2, 10, 7, 0, "Reading files");
  ShowScreenNow();
  EXPECT_EQ(shown.Row(10).substr(1, 13), "Reading files");

  DrawList(3);
  Present();
  shown.AdvanceClock(5000);  // the user thinks, then presses a key
  const std::size_t before = shown.BytesWritten();
  DrawList(4);
  EXPECT_EQ(shown.BytesWritten(), before) << "half a highlight move was sent";
  Present();
  EXPECT_EQ(shown.BytesWritten() - before, 30u);
}

}  // namespace
}  // namespace platform
