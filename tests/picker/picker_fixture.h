// Real temporary directories laid out as a DOS drive, and a headless
// session with the picker initialised over them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "picker/picker.h"
#include "platform/headless_backend.h"
#include "platform/settings.h"
#include "platform/types.h"
#include "support/temp_dir.h"

namespace picker_test {

// A temporary host directory standing for a DOS drive.
class TempDrive {
 public:
  const std::string& root() const { return dir_.path(); }
  // Paths relative to the drive's root, "/" between parts; parents are made.
  void AddDir(std::string_view rel) const { dir_.MakeDir(rel); }
  void AddFile(std::string_view rel, std::uint64_t size = 0) const;  // sparse
  void SetTime(std::string_view rel, int year, int month, int day, int hour, int minute) const;
  void SetMode(std::string_view rel, unsigned mode) const;

 private:
  testing_support::TempDir dir_;
};

class PickerTest : public ::testing::Test {
 protected:
  PickerTest();
  ~PickerTest() override;

  // A new session (the default one is started by the constructor): the
  // drive as C:, a second empty drive D:, and these platform settings.
  void Restart(platform::Settings settings);
  void RestartWithHeap(std::size_t bytes);
  void RestartWithMouse();
  void RestartMonochrome();
  // C:'s current directory, "" for the root.
  void SetCurrentDir(std::string_view dir);

  platform::HeadlessBackend& backend() { return session_->backend(); }
  // One key for the picker; mouse codes need a session with the mouse on.
  void Push(platform::KeyCode k);

  // The picker with these keys; the script must end it.
  std::string Pick(std::string_view mask, std::initializer_list<platform::KeyCode> keys,
                   std::int16_t& code);
  // The picker until its keys run out, so the screen shows it waiting for
  // the next key.
  void PickUntilDry(std::string_view mask, std::initializer_list<platform::KeyCode> keys = {});
  // The picker shows the same after `before` and then `keys` as after
  // `before` alone.
  void ExpectNoEffect(std::string_view mask, std::initializer_list<platform::KeyCode> before,
                      std::initializer_list<platform::KeyCode> keys);

 public:
  // The last frame shown, as the user saw it while the picker waited for a key.
  std::string Text(int x, int y, int length) const;
  std::string RowText(int y) const { return Text(1, y, 80); }
  std::uint8_t Attr(int x, int y) const;
  // The screen buffer as it is now.
  std::vector<std::uint8_t> Screen() const;
  // The first list row's text (blanks trimmed) that is drawn highlighted.
  std::string Highlighted() const;
  // Every row of the last frame, for a failure message.
  std::string Dump() const;

 protected:
  TempDrive drive;
  TempDrive driveD;

 private:
  std::unique_ptr<platform::HeadlessSession> session_;
  int mouseX_ = 40, mouseY_ = 13;  // where the scripted pointer is
};

// Files F01.SDR .. Fnn.SDR in the drive's root, and the picker set to list
// them by name.
void AddNumberedFiles(const TempDrive& drive, int count);

// Blanks at both ends removed.
std::string Trim(std::string_view t);

}  // namespace picker_test
