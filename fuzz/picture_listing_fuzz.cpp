// An index file of arbitrary bytes listed with F4, through the headless
// backend. Invariants: the listing reads to the end (a key at every pause),
// puts back every cell it covered, leaves no window open, and the last key
// it read is kept.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/label_cycle.h"
#include "app/label_state.h"
#include "app/picture_listing.h"
#include "fuzz_support.h"
#include "picker/picker.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"

namespace {

using fuzzing::Check;

const fuzzing::ScratchDir& Scratch() { return fuzzing::ProcessScratch("listing"); }

// 239 bytes to a pause, and one key at the end.
constexpr std::size_t BytesPerPause = 239;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Scratch().Write("FUZZ.SDR", std::string_view(reinterpret_cast<const char*>(data), size));
  platform::Settings settings = fuzzing::DriveSettings(Scratch());
  platform::HeadlessSession session(settings);
  app::Forms() = forms::FormEngine{};
  picker::InitPicker();
  app::PrepareApplication();
  app::Label().LibraryName.Set("fuzz.sdr");

  std::vector<std::uint8_t> before(platform::ScreenBytes()), after(platform::ScreenBytes());
  platform::CopyFromScreen(before.data());
  const std::size_t pauses = size / BytesPerPause;
  for (std::size_t i = 0; i < pauses; ++i) session.backend().PushKey(' ');
  session.backend().PushKey('x');

  const fuzzing::StepEnd end = fuzzing::RunStep(app::ListPictureNames);
  Check(end.end == fuzzing::End::Returned, "the listing did not return");
  Check(session.backend().PendingInput() == 0, "the listing did not wait at every pause");
  Check(app::Label().ListingKey == 'x', "the listing's last key was not kept");
  Check(platform::OpenWindowCount() == 0, "a window left open after the listing");
  platform::CopyFromScreen(after.data());
  Check(before == after, "the listing did not put the screen back");
  return 0;
}
