// Picture names as the .SDR index keeps them: 16 bytes of code page 437,
// upper case, padded with blanks; and back into text for a UTF-8 terminal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace printing {

struct PictureName {
  std::string bytes;  // exactly PictureNameSize bytes
  bool cut = false;   // the text was longer than a name holds
};

// From text given in UTF-8, normalised to NFC first. Fails, with `error`
// set, for text that is empty, not UTF-8, holds a control character or a
// character code page 437 lacks.
std::optional<PictureName> MakePictureName(std::string_view typed, std::string& error);

// The stored bytes in UTF-8, trailing blanks and NULs dropped, control
// bytes shown as '?'.
std::string NameForDisplay(std::string_view stored);

}  // namespace printing
