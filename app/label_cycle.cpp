#include "app/label_cycle.h"

#include "app/about_screen.h"
#include "app/entry_form.h"
#include "app/label_printing.h"
#include "app/label_state.h"
#include "app/notice.h"
#include "forms/form_engine.h"
#include "platform/input/keyboard.h"
#include "platform/program_end.h"
#include "platform/screen/console.h"
#include "platform/screen/cursor.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"

namespace app {

namespace {

using namespace platform::colour;

// Ctrl and the minus key at the picture listing.
inline constexpr std::uint8_t ListingQuitKey = 31;

// The first missing entry, or null when the form gave all three.
const char* MissingEntry() {
  const LabelState& s = Label();
  if (s.LibraryName.Empty()) return "You Must Enter A Library Name";
  if (s.PictureNumber == 0) return "You Must Enter A Graphic Number";
  if (s.LabelCount == 0) return "You Must Enter Number Of Labels";
  return nullptr;
}

}  // namespace

void PrepareApplication() {
  platform::ClearScreen();
  platform::CursorOff();
  platform::SetCapsLock(false);
  platform::SetNumLock(false);
  ResetLabelState();
  // Only table 1 is used; the engine keeps two as it always has.
  forms::Create_Tables(Forms(), 2);
  platform::SetTextBackground(Black);
  platform::ClearScreen();
}

void StartApplication() {
  PrepareApplication();
  ShowAboutScreen();
}

bool RunLabelCycle() {
  platform::ClearScreen();
  platform::SetTextColour(Yellow);
  ResetCycleState();
  if (const std::optional<KeptEntries> kept = TakeKeptEntries()) {
    LabelState& s = Label();
    s.PictureNumber = kept->pictureNumber;
    s.LabelCount = kept->labelCount;
    for (std::size_t i = 0; i < AddressLines.size(); ++i)
      s.LabelText[static_cast<std::size_t>(AddressLines[i])].Set(kept->lines[i]);
  }
  platform::FillArea(1, 1, 80, 25, Black, Blue, 177);
  platform::OpenWindow(6, 3, 74, 5, Yellow, Blue, 1);
  platform::PutTextCentred(4, Yellow, Blue, "*****   Tessivo V1  *****");

  RunEntryForm();

  bool printed = false;
  if (const char* missing = MissingEntry()) {
    ShowNotice(missing);
  } else {
    printed = RunPrintJob();
  }
  platform::CloseWindow();
  return printed;
}

void RunMainLoop() {
  for (;;) {
    const bool printed = RunLabelCycle();
    // The screen is left as it is, so the last one stays in the terminal.
    if (!printed && Label().ListingKey == ListingQuitKey) platform::EndProgramKeepingScreen(0);
  }
}

}  // namespace app
