// A test over a fresh temporary directory that is drive C: and the start
// directory (so LPT1.PRN is made there when printed to), with the platform
// running headless.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "platform/headless_backend.h"
#include "platform/settings.h"
#include "temp_dir.h"

namespace testing_support {

class DosFixture : public ::testing::Test {
 protected:
  TempDir dir;
  std::optional<platform::HeadlessSession> session;

  void SetUp() override { Start(); }

  // Starts (again) with these settings; an empty start directory is dir.
  void Start(platform::Settings settings = {}) {
    session.reset();
    if (settings.startDir.empty()) settings.startDir = dir.path();
    session.emplace(settings);
  }
  static platform::Settings WithDrives(std::map<char, std::string> drives) {
    platform::Settings s;
    s.drives = std::move(drives);
    return s;
  }
  static platform::Settings WithPrinter(std::string target) {
    platform::Settings s;
    s.printer = std::move(target);
    return s;
  }
};

}  // namespace testing_support
