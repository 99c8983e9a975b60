// The print job of one cycle: picture file, save offer, printer, labels.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace app {

// Picture file check, save offer, address prefix, printer check, printing.
// True when the labels were sent.
bool RunPrintJob();

// What the user entered for a job the printer was not ready for: the next
// form starts with it, for another try.
struct KeptEntries {
  std::int16_t pictureNumber = 0;
  std::int16_t labelCount = 0;
  std::array<std::string, 3> lines;  // name, street, city as typed
};
// The entries kept by the last print job, once; nothing after any other end.
std::optional<KeptEntries> TakeKeptEntries();

// Sends one label of Label().PictureRecord and Label().LabelText. False on a
// printer error.
bool PrintLabel();

}  // namespace app
