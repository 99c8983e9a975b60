// A headless Tessivo for one test: a scratch folder as drive C:, the printer
// going to a file in it, the label state and the form engine at start-up.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless_backend.h"
#include "platform/settings.h"
#include "support/label_stream.h"

namespace app_test {

// How a piece of the program stopped.
enum class Stop { Returned, WaitingForKey, Exited };

struct RunResult {
  Stop stop = Stop::Returned;
  int exitCode = -1;
};

using testing_support::DotRows;

class AppTest : public ::testing::Test {
 protected:
  AppTest();
  ~AppTest() override;

  // Everything of start-up but the about screen.
  void Prepare();
  // A fresh platform and start-up over the same folder, for a test that
  // goes on after a run stopped at a key the script lacked.
  void Restart();
  // Runs the step until it returns, waits for a key the script lacks, or
  // ends the program.
  RunResult Run(const std::function<void()>& step);

  platform::HeadlessBackend& Keys() { return session_->backend(); }
  std::string Row(int y) { return session_->backend().Row(y); }
  // Columns x..x+width-1 of row y.
  std::string Text(int x, int y, int width) { return Row(y).substr(x - 1, width); }
  std::uint8_t Attr(int x, int y) { return session_->backend().AttrAt(x, y); }
  std::string Screen() { return session_->backend().Dump(); }

  std::filesystem::path Path(const std::string& name) const { return dir_ / name; }
  void WriteFile(const std::string& name, std::string_view bytes);
  std::string ReadFile(const std::string& name) const;
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }
  std::string PrinterBytes() const { return ReadFile("LPT1.PRN"); }
  // NAME.SDR and NAME.SHP with the given pictures, named PICTURE1, PICTURE2...
  void MakeLibrary(const std::string& name, const std::vector<DotRows>& pictures);
  // The text centred on row y the way PutTextCentred places it.
  bool ShowsCentred(int y, std::string_view text);

  // Types the six fields of the entry form and leaves it forward from the
  // last one. A field filled to capacity moves on by itself, so no Enter.
  void TypeLabel(std::string_view library, std::string_view number, std::string_view count,
                 std::string_view name, std::string_view street, std::string_view city);

  platform::Settings settings_;

 private:
  std::filesystem::path dir_;
  std::unique_ptr<platform::HeadlessSession> session_;
};

using testing_support::PackRecord;
using testing_support::SdrBytes;
using testing_support::ShpBytes;
using testing_support::TestPicture;

}  // namespace app_test
