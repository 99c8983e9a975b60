/*
 * Draws messages in a fixed window over the screen. ShowNotice runs the whole cycle of opening,
 * waiting and closing, while OpenMessageBox leaves the window up for callers that follow it with a
 * prompt.
 */
#include "app/notice.h"

#include "platform/input/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"
#include "platform/speaker.h"

namespace app {

using namespace platform::colour;

void OpenMessageBox(std::string_view text) {
  platform::OpenWindow(20, 13, 60, 17, Yellow, Black, 1);
  platform::PutTextCentred(15, LightGrey, Black, text);
}

void ShowNotice(std::string_view text) {
  platform::ErrorBeep();
  OpenMessageBox(text);
  platform::PauseOrKey(5000);
  platform::CloseWindow();
}

std::uint8_t ReadPromptKey() {
  const std::uint8_t key = platform::ReadRawKey();
  if (key == 0) platform::ReadRawKey();
  return key;
}

}  // namespace app
