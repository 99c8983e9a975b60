// What the picker says about a long step (reading the folder, sorting it)
// reaches the terminal before the step runs, not only once the finished
// list waits for a key.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "picker_fixture.h"
#include "platform/headless_backend.h"
#include "platform/state.h"

namespace picker_test {
namespace {

namespace keys = platform::keys;

// Keeps what the backend showed at the end of every frame.
class FrameRecorder : public platform::HeadlessBackend {
 public:
  void Flush() override { frames.push_back(Dump()); }
  std::vector<std::string> frames;
};

struct RecordedSession {
  explicit RecordedSession(const TempDrive& drive) {
    auto owned = std::make_unique<FrameRecorder>();
    recorder = owned.get();
    platform::Settings settings;
    settings.drives = {{'C', drive.root()}};
    settings.printer = "/dev/null";
    platform::InitPlatform(settings, std::move(owned), true);
    picker::InitPicker();
  }
  ~RecordedSession() { platform::ShutdownPlatform(); }
  FrameRecorder* recorder;
};

// The frame that shows text, or -1.
int FrameWith(const std::vector<std::string>& frames, const std::string& text, int from = 0) {
  for (int i = from; i < static_cast<int>(frames.size()); ++i)
    if (frames[static_cast<std::size_t>(i)].find(text) != std::string::npos) return i;
  return -1;
}

TEST(PickerWorkShown, ReadingAndSortingAreShownBeforeTheyRun) {
  TempDrive drive;
  RecordedSession session(drive);
  AddNumberedFiles(drive, 30);
  session.recorder->PushKeys({keys::AltS, keys::Esc});
  std::int16_t code = -1;
  picker::PickFile("C:\\*.*", code);
  ASSERT_EQ(code, picker::result::Escaped);

  const std::vector<std::string>& frames = session.recorder->frames;
  const int reading = FrameWith(frames, "Reading files");
  ASSERT_GE(reading, 0) << "\"Reading files\" never reached the terminal";
  EXPECT_EQ(frames[static_cast<std::size_t>(reading)].find("F01"), std::string::npos)
      << "shown only with the finished list:\n"
      << frames[static_cast<std::size_t>(reading)];
  const int listed = FrameWith(frames, "F01", reading);
  ASSERT_GT(listed, reading);
  const int sorting = FrameWith(frames, "Sorting files", listed);
  ASSERT_GT(sorting, listed) << "\"Sorting files\" never reached the terminal";
  EXPECT_EQ(frames[static_cast<std::size_t>(sorting)].find("F01"), std::string::npos)
      << frames[static_cast<std::size_t>(sorting)];
  EXPECT_EQ(frames.back().find("Sorting files"), std::string::npos) << frames.back();
}

}  // namespace
}  // namespace picker_test
