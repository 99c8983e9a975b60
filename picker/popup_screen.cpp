// The screen block every pop-up of the picker saves and puts back.
#include "picker/picker_state.h"
#include "platform/heap.h"
#include "platform/screen/screen.h"

namespace picker {

PopupScreen::PopupScreen() {
  const std::size_t bytes = platform::ScreenBytes();
  if (platform::LargestFree() < bytes) return;
  block_ = static_cast<std::uint8_t*>(platform::AllocBlock(bytes));
  platform::CopyFromScreen(block_);
}

PopupScreen::~PopupScreen() { Close(); }

void PopupScreen::Close() {
  if (block_ == nullptr) return;
  platform::CopyToScreen(block_);
  platform::FreeBlock(block_, platform::ScreenBytes());
  block_ = nullptr;
}

int PopupLeft(const PickerState& s) { return s.Left + 55 > 80 ? 11 : s.Left; }

}  // namespace picker
