// Arbitrary keys (and mouse events) in the file picker over a folder of
// subfolders, odd names and a link to its own folder. The first byte picks
// the mask, the second the settings. Invariants: every call returns (the
// script's end ends it at the latest) with a known result code; a chosen
// name has at most 80 characters and a place (a directory or a drive);
// every other code gives an empty name; no window of the stack is left
// open, the screen comes back as it was (when the settings ask for that)
// and the heap is handed back whole.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "picker/picker.h"
#include "platform/heap.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"

namespace {

using fuzzing::Check;

constexpr std::size_t MaxKeys = 300;

const fuzzing::ScratchDir& Scratch() { return fuzzing::ProcessScratch("picker"); }

void MakeFolder() {
  const fuzzing::ScratchDir& s = Scratch();
  std::filesystem::create_directories(s / "LABELS/OLD");
  std::filesystem::create_directories(s / "Long Folder Name");
  for (const char* name :
       {"ART.SDR", "ART.SHP", "HOME.ADD", "LABELS/PETS.SDR", "LABELS/OLD/A.ADD",
        "lower case name.sdr", "caf\xe9.add", "Long Folder Name/X.SDR", ".hidden.sdr"}) {
    s.Write(name, "x");
  }
  std::error_code ec;
  std::filesystem::create_directory_symlink(".", s / "SELF", ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool made = (MakeFolder(), true);
  (void)made;
  if (size < 1) return 0;
  static const char* const masks[] = {
      "*.sdr", "*.add", "*.*", "C:\\LABELS\\", "C:\\LABELS\\*.ADD", "A:*.SDR", "?.*"};
  const char* mask = masks[data[0] % std::size(masks)];

  platform::HeadlessSession session(fuzzing::DriveSettings(Scratch()));
  picker::InitPicker();
  // Settings from the second byte: the shape and features a caller may choose.
  if (size > 1) {
    picker::PickerSettings& set = picker::Settings();
    set.StartLong = data[1] & 1;
    set.SelectDirectories = (data[1] >> 1) & 1;
    set.RestoreOnExit = ((data[1] >> 2) & 1) ? 0 : 1;
    set.ShortColumns = static_cast<std::uint8_t>((data[1] >> 3) & 7);
    set.StartOrder = static_cast<std::uint8_t>(1 + (data[1] >> 6));
  }
  platform::PutText(1, 1, 15, 1, "the caller's screen");
  std::vector<std::uint8_t> before(platform::ScreenBytes()), after(platform::ScreenBytes());
  platform::CopyFromScreen(before.data());
  for (std::size_t i = 2; i < size && i < MaxKeys; ++i)
    fuzzing::PushFuzzedKey(session.backend(), data[i]);

  std::string name;
  std::int16_t code = -1;
  const fuzzing::StepEnd end = fuzzing::RunStep([&] { name = picker::PickFile(mask, code); });
  if (end.end == fuzzing::End::Exited) {
    Check(end.exitCode == 255, "the picker ended the program other than by Ctrl-Break");
    return 0;
  }
  if (end.end == fuzzing::End::ScriptDry) return 0;
  namespace r = picker::result;
  Check(code == r::Chosen || code == r::Escaped || code == r::NoMemory ||
            code == r::NothingEntered || code == r::NoCurrentDir,
        "an unknown result code");
  const auto fail = [&](const char* what) {
    std::fprintf(stderr, "code %d, name \"%s\", mask %s, the screen:\n%s", code, name.c_str(), mask,
                 session.backend().Dump().c_str());
    fuzzing::Fail(what);
  };
  if ((code == r::Chosen) == name.empty())
    fail("a name without a choice, or a choice without a name");
  // A name from the list comes with the full directory listed before it; a
  // typed one with a place of its own comes as typed.
  if (code == r::Chosen && (name.size() > 80 || name.find_first_of("\\:") == std::string::npos))
    fail("a chosen name longer than 80 characters or without its place");
  Check(platform::OpenWindowCount() == 0, "a window of the stack left open");
  Check(platform::LargestFree() == platform::HeapSize(), "memory of the call kept");
  if (picker::Settings().RestoreOnExit != 0) {
    platform::CopyFromScreen(after.data());
    Check(before == after, "the screen not put back");
  }
  return 0;
}
