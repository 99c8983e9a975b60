// An address file of arbitrary bytes loaded with F6's reader, picked from
// the file picker as a user would. Invariants: a file of a whole record
// puts its three lines (at most 30 characters each, whatever the length
// bytes say) into the label; anything shorter leaves the lines as they
// were; no window is left open and no error is left pending.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/address_files.h"
#include "app/label_cycle.h"
#include "app/label_state.h"
#include "fuzz_support.h"
#include "picker/picker.h"
#include "platform/dos/files.h"
#include "platform/screen/windows.h"

namespace {

using fuzzing::Check;

const fuzzing::ScratchDir& Scratch() { return fuzzing::ProcessScratch("address"); }

// The line a record of these bytes holds at offset: the length byte counts
// at most 30.
std::string LineAt(std::string_view file, std::size_t offset) {
  const std::size_t length = std::min<std::size_t>(static_cast<std::uint8_t>(file[offset]), 30);
  return std::string(file.substr(offset + 1, length));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  // The only entry of the folder, so Enter in the picker chooses it.
  Scratch().Write("FUZZ.ADD", file);

  platform::Settings settings = fuzzing::DriveSettings(Scratch());
  platform::HeadlessSession session(settings);
  app::Forms() = forms::FormEngine{};
  picker::InitPicker();
  app::PrepareApplication();
  app::Label().LabelText[app::NameLine].Set("KEPT NAME");

  // Enter picks the file; a key ends the notice of a file too short.
  session.backend().PushKeys({platform::keys::Enter, ' '});
  const fuzzing::StepEnd end = fuzzing::RunStep(app::LoadAddress);
  Check(end.end == fuzzing::End::Returned, "loading an address file did not return");
  Check(platform::OpenWindowCount() == 0, "a window left open after loading");
  Check(platform::LastIoError() == 0, "an error left pending after loading");

  const app::LabelState& s = app::Label();
  if (size >= printing::AddressRecordSize) {
    Check(s.LabelText[app::NameLine].Text() == LineAt(file, 0), "the name line is not the file's");
    Check(s.LabelText[app::StreetLine].Text() == LineAt(file, 31),
          "the street line is not the file's");
    Check(s.LabelText[app::CityLine].Text() == LineAt(file, 62), "the city line is not the file's");
  } else {
    Check(s.LabelText[app::NameLine].Text() == "KEPT NAME", "a short file changed the name line");
    Check(s.LabelText[app::StreetLine].Empty() && s.LabelText[app::CityLine].Empty(),
          "a short file changed an address line");
  }
  for (const app::Line& line : s.LabelText) Check(line.Size() <= 30, "a line longer than 30");
  return 0;
}
