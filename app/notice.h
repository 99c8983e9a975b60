// The application's one message box (columns 20..60, rows 13..17, text on
// row 15): notices, the save offer, the printer prompt, the printing notice.
#pragma once

#include <cstdint>
#include <string_view>

namespace app {

// Opens the box and writes the text; the caller closes it with CloseWindow.
void OpenMessageBox(std::string_view text);
// Beep, box, about 5 seconds or a key (consumed), box removed.
void ShowNotice(std::string_view text);
// One key press as ReadRawKey gives it. An extended key gives 0 and its scan
// code is consumed with it, so that one press never answers two prompts.
std::uint8_t ReadPromptKey();

}  // namespace app
