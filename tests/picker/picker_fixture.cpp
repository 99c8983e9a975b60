/*
 * Stands up DOS drives from temporary host directories and runs the picker over them in a headless
 * session. Keys are queued on the session's backend first; the picker then runs on the calling
 * thread until a key ends it or the queue is empty, and tests read the outcome from the returned
 * name, the last frame or the screen buffer. A restart replaces the backend along with anything
 * still queued on it, so restart before pushing keys. The files outlast it, because the drives
 * belong to the fixture.
 */
#include "picker_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "platform/screen/screen.h"
#include "platform/state.h"
#include "support/local_time.h"

namespace picker_test {

namespace fs = std::filesystem;

void TempDrive::AddFile(std::string_view rel, std::uint64_t size) const {
  const std::string path = dir_ / rel;
  fs::create_directories(fs::path(path).parent_path());
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  // Sets the length without writing data, so a large size costs no time. O_TRUNC has already
  // dropped the content of an earlier file of that name. The result is checked only after close,
  // so the throw leaks no descriptor.
  const int rc = ftruncate(fd, static_cast<off_t>(size));
  close(fd);
  if (rc != 0) throw std::runtime_error("cannot size " + path);
}

void TempDrive::SetTime(std::string_view rel, int year, int month, int day, int hour,
                        int minute) const {
  const timespec when{testing_support::LocalTime(year, month, day, hour, minute), 0};
  // utimensat takes the access and the modification time; both get the same value.
  const timespec times[2] = {when, when};
  if (utimensat(AT_FDCWD, (dir_ / rel).c_str(), times, 0) != 0) {
    throw std::runtime_error("cannot date " + (dir_ / rel));
  }
}

void TempDrive::SetMode(std::string_view rel, unsigned mode) const {
  if (chmod((dir_ / rel).c_str(), static_cast<mode_t>(mode)) != 0) {
    throw std::runtime_error("cannot chmod " + (dir_ / rel));
  }
}

PickerTest::PickerTest() { Restart({}); }

// Members go in reverse order of declaration, so the session ends before the directories it uses
// as drives are removed.
PickerTest::~PickerTest() = default;

void PickerTest::Restart(platform::Settings settings) {
  // The old session must be gone before the next is built; a plain assignment would construct the
  // new one while the old still exists.
  session_.reset();
  // Overwrites whatever drives the caller put in the settings.
  settings.drives = {{'C', drive.root()}, {'D', driveD.root()}};
  // Nothing of the printer may land in a listed directory or the build tree.
  settings.printer = "/dev/null";
  session_ = std::make_unique<platform::HeadlessSession>(settings);
  // Push sends absolute cells, so its idea of the pointer has to start where the new session has
  // it.
  mouseX_ = platform::State().mouseX;
  mouseY_ = platform::State().mouseY;
  picker::InitPicker();
}

void PickerTest::RestartWithHeap(std::size_t bytes) {
  platform::Settings settings;
  settings.heapBytes = bytes;
  Restart(settings);
}

void PickerTest::RestartWithMouse() {
  platform::Settings settings;
  settings.mouse = true;
  Restart(settings);
}

void PickerTest::RestartMonochrome() {
  platform::Settings settings;
  settings.mono = true;
  Restart(settings);
}

void PickerTest::SetCurrentDir(std::string_view dir) {
  platform::State().dos.currentDirs['C'] = std::string(dir);
}

void PickerTest::Push(platform::KeyCode k) {
  namespace keys = platform::keys;
  // The platform counts mouse motion from the last reported cell.
  auto move = [&](int dx, int dy) {
    // The position is kept between calls: from row 13, two MouseDown codes report rows 15 and 17.
    // Sending row 15 twice would make the second one no motion at all.
    mouseX_ += dx;
    mouseY_ += dy;
    backend().PushMouse(mouseX_, mouseY_, false, false);
  };
  auto click = [&](bool left) {
    // A press and then a release in the same cell, so that a following click is again a change of
    // the button.
    backend().PushMouse(mouseX_, mouseY_, left, !left);
    backend().PushMouse(mouseX_, mouseY_, false, false);
  };
  switch (k) {
    case keys::MouseUp:
      move(0, -2);
      return;
    case keys::MouseDown:
      move(0, 2);
      return;
    case keys::MouseLeft:
      move(-4, 0);
      return;
    case keys::MouseRight:
      move(4, 0);
      return;
    case keys::MouseLeftButton:
      click(true);
      return;
    case keys::MouseRightButton:
      click(false);
      return;
    default:
      backend().PushKey(k);
  }
}

std::string PickerTest::Pick(std::string_view mask, std::initializer_list<platform::KeyCode> keys,
                             std::int16_t& code) {
  // These keys go behind any already queued, which lets a test push text first and pass an empty
  // list here.
  for (platform::KeyCode k : keys) Push(k);
  return picker::PickFile(mask, code);
}

void PickerTest::PickUntilDry(std::string_view mask,
                              std::initializer_list<platform::KeyCode> keys) {
  // A run left by its keys never restores the screen; start each one clean.
  platform::ClearArea(1, 1, 80, platform::ScreenRows(), 7, 0);
  for (platform::KeyCode k : keys) Push(k);
  std::int16_t code = -1;
  // Running out of keys is the expected end. If a key ends the picker instead, the expectation
  // fails and shows the code it returned.
  EXPECT_THROW(picker::PickFile(mask, code), platform::ScriptExhausted)
      << "the picker ended with code " << code;
}

// Makes two complete runs and compares their dumps. The first run uses up its keys, so `before` is
// pushed again for the second; input queued by the caller beforehand would reach the first run
// only.
void PickerTest::ExpectNoEffect(std::string_view mask,
                                std::initializer_list<platform::KeyCode> before,
                                std::initializer_list<platform::KeyCode> keys) {
  for (platform::KeyCode k : before) Push(k);
  PickUntilDry(mask);
  const std::string expected = Dump();
  for (platform::KeyCode k : before) Push(k);
  for (platform::KeyCode k : keys) Push(k);
  PickUntilDry(mask);
  EXPECT_EQ(Dump(), expected);
}

std::string PickerTest::Text(int x, int y, int length) const {
  std::string t;
  // Columns count from 1 and reading stops at 80, so the result can be shorter than asked: 10
  // characters from column 75 give 6.
  for (int k = 0; k < length && x + k <= 80; ++k) {
    t += static_cast<char>(session_->backend().CharAt(x + k, y));
  }
  return t;
}

std::uint8_t PickerTest::Attr(int x, int y) const { return session_->backend().AttrAt(x, y); }

std::vector<std::uint8_t> PickerTest::Screen() const {
  std::vector<std::uint8_t> bytes(platform::ScreenBytes());
  platform::CopyFromScreen(bytes.data());
  return bytes;
}

std::string PickerTest::Highlighted() const {
  const picker::PickerSettings& set = picker::Settings();
  const std::uint8_t highlight = platform::ColourAttr(set.HighlightFg, set.HighlightBg);
  for (int y = 1; y <= platform::ScreenRows(); ++y) {
    int x = 1;
    while (x <= 80 && Attr(x, y) != highlight) ++x;
    // No cell of this row has the highlight's colours; x has run to 81.
    if (x > 80) continue;
    int end = x;
    while (end <= 80 && Attr(end, y) == highlight) ++end;
    return Trim(Text(x, y, end - x));
  }
  return {};
}

std::string PickerTest::Dump() const { return session_->backend().Dump(); }

void AddNumberedFiles(const TempDrive& drive, int count) {
  for (int i = 1; i <= count; ++i) {
    // The padding makes name order match number order up to 99: F02 comes before F10, while F2
    // would come after it.
    drive.AddFile((i < 10 ? "F0" : "F") + std::to_string(i) + ".SDR");
  }
  picker::Settings().StartOrder = 2;
}

std::string Trim(std::string_view t) {
  const std::size_t first = t.find_first_not_of(' ');
  // Text that is all blanks, or empty, has no first character to cut from.
  if (first == std::string_view::npos) return {};
  const std::size_t last = t.find_last_not_of(' ');
  return std::string(t.substr(first, last - first + 1));
}

}  // namespace picker_test
