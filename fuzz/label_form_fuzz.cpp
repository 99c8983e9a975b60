// Arbitrary key sequences typed into the label form, cycle after cycle,
// through the headless backend (with the mouse), on a folder holding a
// small library and an address file. Each input byte is one key code.
// Invariants: the program only ends as a user can end it (F10 or the
// listing's quit key: 0; Ctrl-C: 255), never through a fatal form error;
// every cycle that returns leaves no window open, no fields defined and
// the heap as it found it; the label lines never exceed 30 characters.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "app/label_cycle.h"
#include "app/label_state.h"
#include "forms/form_engine.h"
#include "fuzz_support.h"
#include "picker/picker.h"
#include "platform/heap.h"
#include "platform/screen/windows.h"

namespace {

using fuzzing::Check;

// Enough for every screen and several cycles, short enough for thousands
// of runs a second.
constexpr std::size_t MaxKeys = 400;

const fuzzing::ScratchDir& Scratch() { return fuzzing::ProcessScratch("form"); }

const std::set<std::string> FixtureNames = {"ART.SDR", "ART.SHP", "HOME.ADD", "SUB"};

void MakeFixture() {
  const fuzzing::ScratchDir& s = Scratch();
  s.KeepOnly(FixtureNames);
  s.Write("ART.SDR", std::string("HOUSE           HEART           ", 32));
  std::string pictures(2 * 577, '\0');
  for (std::size_t i = 0; i < pictures.size(); i += 7) pictures[i] = static_cast<char>(0x5A);
  s.Write("ART.SHP", pictures);
  std::string address;
  for (const char* line : {"JOHN SMITH", "1 HIGH STREET", "SPRINGFIELD"}) {
    std::string text(line);
    address += static_cast<char>(text.size());
    address += text + std::string(30 - text.size(), ' ');
  }
  s.Write("HOME.ADD", address);
  std::filesystem::create_directories(s / "SUB");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MakeFixture();
  platform::Settings settings = fuzzing::DriveSettings(Scratch(), Scratch() / "LPT1.PRN");
  settings.mouse = true;
  platform::HeadlessSession session(settings);
  app::Forms() = forms::FormEngine{};
  picker::InitPicker();
  app::PrepareApplication();
  for (std::size_t i = 0; i < size && i < MaxKeys; ++i)
    fuzzing::PushFuzzedKey(session.backend(), data[i]);

  const std::size_t freeAtStart = platform::LargestFree();
  fuzzing::StepEnd end;
  // Every cycle but the last reads at least one key, so this ends.
  while (end.end == fuzzing::End::Returned) {
    end = fuzzing::RunStep([] { app::RunLabelCycle(); });
    if (end.end != fuzzing::End::Returned) break;
    Check(platform::OpenWindowCount() == 0, "a cycle left a window open");
    Check(!forms::ActiveTable(app::Forms())->FieldsCreated, "a cycle left its fields defined");
    Check(platform::LargestFree() == freeAtStart, "a cycle kept heap memory");
    for (const app::Line& line : app::Label().LabelText)
      Check(line.Size() <= 30, "a line longer than 30");
    if (session.backend().PendingInput() == 0) break;
  }
  if (end.end == fuzzing::End::Exited) {
    Check(end.exitCode == 0 || end.exitCode == 255, "the program ended with an error code");
  }
  return 0;
}
