// The engine's beep and the one-line prompts on the prompt row.
#include <string>
#include <string_view>

#include "forms/form_steps.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"
#include "platform/speaker.h"
#include "platform/text.h"

namespace forms {

namespace {
constexpr int BeepHz = 750;
constexpr int BeepMs = 150;
}  // namespace

void Beep(FormEngine& engine) {
  if (!RequireTable(engine).BeepOn) return;
  platform::SpeakerOn(BeepHz);
  // The tone lasts until SpeakerOff, so this wait sets its length and holds up the caller
  // meanwhile.
  platform::WaitMs(BeepMs);
  platform::SpeakerOff();
}

platform::KeyCode Show_Prompt(FormEngine& engine, std::string_view text) {
  const FieldTable& table = RequireTable(engine);
  Beep(engine);
  // Text wider than the screen loses its end here. Shorter text is centred within a line of full
  // screen width, which is why the message below starts at column 1 whatever its length.
  const std::string line =
      platform::AlignCentre(text.substr(0, platform::ScreenCols), platform::ScreenCols, ' ');
  platform::KeyCode key = 0;
  platform::ShowMessageWaitKey(1, table.PromptRow, table.PromptColours.fg, table.PromptColours.bg,
                               line, key);
  return key;
}

}  // namespace forms
