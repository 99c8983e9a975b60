/*
 * Treats windows as a stack of at most MaxWindows. Opening one saves what it covers along with the
 * cursor, and closing puts back the most recent save. The tests take a snapshot of the whole
 * screen before a call and compare it byte for byte afterwards. The one-key message and the
 * scrolling of a rectangle are checked in the same way, by looking at cells inside and outside the
 * area.
 */
#include "platform/screen/windows.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/headless_backend.h"
#include "platform/screen/cursor.h"
#include "platform/screen/screen.h"

namespace platform {
namespace {

// Holds characters and attributes alike, so comparing two snapshots also catches a wrong colour.
std::vector<std::uint8_t> Snapshot() {
  std::vector<std::uint8_t> bytes(ScreenBytes());
  CopyFromScreen(bytes.data());
  return bytes;
}

// Every cell different, so a misplaced restore cannot go unnoticed.
void FillPattern() {
  std::vector<std::uint8_t> bytes(ScreenBytes());
  // A byte and the one directly below it differ by 160 * 31 + 1, which is 97 modulo 256, so a
  // restore that is one row off is seen.
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 160);
  CopyToScreen(bytes.data());
}

bool SameCursor(const CursorState& a, const CursorState& b) {
  return a.x == b.x && a.y == b.y && a.shape == b.shape;
}

class WindowsTest : public ::testing::Test {
 protected:
  HeadlessSession session;
};

TEST_F(WindowsTest, NestedTenDeepRestoreBitForBit) {
  FillPattern();
  std::vector<std::vector<std::uint8_t>> before;
  std::vector<CursorState> cursors;
  for (int i = 0; i < MaxWindows; ++i) {
    // Position and shape change before each window, so a cursor restored from the wrong level
    // fails the comparison.
    MoveCursor(2 + i, 3 + i);
    SetCursorShape(i % 2 ? CursorShape::Block : CursorShape::Hidden);
    before.push_back(Snapshot());
    cursors.push_back(GetCursor());
    // Overlapping rectangles of every style; the last reaches the corner.
    OpenWindow(1 + 4 * i, 1 + 2 * i, 44 + 4 * i, 7 + 2 * i, i % 16, 7 - i % 8, i);
    // Opening must leave the cursor as the caller set it.
    EXPECT_TRUE(SameCursor(GetCursor(), cursors.back())) << "window " << i;
    EXPECT_EQ(OpenWindowCount(), i + 1);
  }
  for (int i = MaxWindows - 1; i >= 0; --i) {
    // Cursor and shape are disturbed before each close, so only CloseWindow itself can bring the
    // saved state back.
    MoveCursor(70, 20);
    CursorBlock();
    CloseWindow();
    EXPECT_EQ(Snapshot(), before[static_cast<std::size_t>(i)]) << "closing window " << i;
    EXPECT_TRUE(SameCursor(GetCursor(), cursors[static_cast<std::size_t>(i)])) << "window " << i;
  }
  EXPECT_EQ(OpenWindowCount(), 0);
}

TEST_F(WindowsTest, OpeningAnEleventhOrClosingNoneThrowsAndLeavesTheScreen) {
  EXPECT_THROW(CloseWindow(), std::logic_error);
  for (int i = 0; i < MaxWindows; ++i) OpenWindow(10, 5, 30, 10, 14, 1, 2);
  const auto full = Snapshot();
  // This window would cover the whole screen, so the limit has to be tested before anything is
  // drawn or counted.
  EXPECT_THROW(OpenWindow(1, 1, 80, 25, 15, 4, 1), std::logic_error);
  EXPECT_EQ(Snapshot(), full);
  EXPECT_EQ(OpenWindowCount(), MaxWindows);

  for (int i = 0; i < MaxWindows; ++i) CloseWindow();
  const auto empty = Snapshot();
  EXPECT_THROW(CloseWindow(), std::logic_error);
  EXPECT_EQ(Snapshot(), empty);
}

TEST_F(WindowsTest, WindowReachingPastTheScreenRestoresWhatWasOnIt) {
  struct Case {
    int x1, y1, x2, y2;
  };
  // In turn: past the bottom right, past the top left, corners given in reverse, and a single
  // cell.
  const Case cases[] = {{70, 20, 90, 30}, {-5, -3, 4, 2}, {30, 12, 20, 8}, {15, 5, 15, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1) + " to " + std::to_string(c.x2) +
                 "," + std::to_string(c.y2));
    FillPattern();
    const auto before = Snapshot();
    OpenWindow(c.x1, c.y1, c.x2, c.y2, 14, 1, 1);
    CloseWindow();
    EXPECT_EQ(Snapshot(), before);
  }
  // The part that lies on the screen is still drawn: 218 is the top left corner of style 1.
  OpenWindow(70, 20, 90, 30, 14, 1, 1);
  EXPECT_EQ(CharAt(70, 20), 218);
  CloseWindow();
}

TEST_F(WindowsTest, MessageWaitsForOneKeyAndRestoresTheCells) {
  FillPattern();
  const auto before = Snapshot();
  // The key is queued beforehand because the next call does not return until it has read one.
  session.backend().PushKey('y');
  KeyCode key = 0;
  ShowMessageWaitKey(1, 24, 14, 4, " Answer? ", key);
  EXPECT_EQ(key, 'y');
  EXPECT_EQ(Snapshot(), before);
  // The message was on screen while the key was awaited.
  EXPECT_EQ(session.backend().Row(24).substr(0, 9), " Answer? ");
  // Column 2 holds the 'A', as the message opens with a blank. The backend still has the message
  // although the screen cells are already restored.
  EXPECT_EQ(session.backend().AttrAt(2, 24), ColourAttr(14, 4));
}

TEST_F(WindowsTest, ScrollAreaMovesTheRectangleUpAndBlanksItsBottomRow) {
  // Row y is filled with the digit y on background y, so a cell tells which row it came from.
  for (int y = 1; y <= 6; ++y) PutText(1, y, 7, y, std::string(10, static_cast<char>('0' + y)));
  // The rectangle is columns 3 to 6 of rows 2 to 5. Row 2 receives row 3, row 4 receives row 5,
  // and row 5 becomes blank.
  ScrollArea(0, 3, 2, 6, 5);
  EXPECT_EQ(CharAt(3, 2), '3');
  // The attribute travels with its character.
  EXPECT_EQ(AttrAt(3, 2), ColourAttr(7, 3));
  EXPECT_EQ(CharAt(6, 4), '5');
  EXPECT_EQ(CharAt(3, 5), ' ');
  EXPECT_EQ(CharAt(6, 5), ' ');
  // Outside the rectangle nothing moved.
  EXPECT_EQ(CharAt(2, 2), '2');
  EXPECT_EQ(CharAt(7, 5), '5');
  EXPECT_EQ(CharAt(3, 1), '1');
  EXPECT_EQ(CharAt(3, 6), '6');
}

}  // namespace
}  // namespace platform
