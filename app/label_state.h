// The label application's global state: one record for the whole run.
#pragma once

#include <array>
#include <cstdint>

#include "forms/form_engine.h"
#include "platform/types.h"
#include "printing/labels/address_record.h"
#include "printing/labels/label_text.h"
#include "printing/library/picture_record.h"

namespace app {

// Every text line of the label and every name is a counted string of 30.
using Line = platform::CountedString<printing::LineCapacity>;

inline constexpr int LabelLineCount = 18;
// The only LabelText lines ever filled: name, street, city/state/zip.
using printing::NameLine, printing::StreetLine, printing::CityLine, printing::AddressLines;

struct LabelState {
  std::array<Line, LabelLineCount> LabelText{};
  Line LibraryName;
  Line PictureFileName;
  std::int16_t PictureNumber = 0;   // 0: none entered
  std::int16_t LabelCount = 0;      // 0: none entered
  std::uint8_t ListingKey = 0;      // last key read by the picture listing
  std::uint8_t PromptKey = 0;       // answer at the save offer and printer prompt
  std::int16_t PickResultCode = 0;  // stored at every pick, never examined
  printing::PictureBytes PictureRecord{};
  printing::AddressRecord Address{};
};

LabelState& Label();
// The form engine the two forms of the program run on; its hooks are plain
// procedures, so it is reached the same way as the label state.
forms::FormEngine& Forms();

// Start-up: everything empty, including the names that survive cycles.
void ResetLabelState();
// Start of a cycle: everything but LibraryName emptied or zeroed.
void ResetCycleState();

}  // namespace app
