/*
 * Builds and tears down the headless program around each test, and turns the ways a step can stop
 * into a result the test can compare. Tests queue keys first, then call Run, then read the screen
 * or the files in the scratch folder. The form engine lives outside the session, so it is reset
 * whenever a session is created.
 */
#include "app_fixture.h"

#include <fstream>
#include <sstream>

#include "app/label_cycle.h"
#include "app/label_state.h"
#include "platform/program_end.h"

namespace app_test {

AppTest::AppTest() {
  // mkdtemp replaces the six X characters in place, so `pattern` holds the real folder name
  // afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "tessivo-app-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  settings_.drives = {{'C', dir_.string()}};
  settings_.printer = (dir_ / "LPT1.PRN").string();
  settings_.startDir = dir_.string();
  session_ = std::make_unique<platform::HeadlessSession>(settings_);
  app::Forms() = forms::FormEngine{};
}

AppTest::~AppTest() {
  // The session goes before the folder it works in. The error_code form of remove_all reports
  // failure without throwing, which a destructor must not do.
  session_.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void AppTest::Prepare() { app::PrepareApplication(); }

void AppTest::Restart() {
  // Without this the new session would be constructed while the old one still existed, since
  // assignment destroys the old one last.
  session_.reset();
  session_ = std::make_unique<platform::HeadlessSession>(settings_);
  app::Forms() = forms::FormEngine{};
  Prepare();
}

// Only these two exceptions count as a stop; others pass through and fail the test.
RunResult AppTest::Run(const std::function<void()>& step) {
  try {
    step();
  } catch (const platform::ScriptExhausted&) {
    return {Stop::WaitingForKey, -1};
  } catch (const platform::ProgramExit& exit) {
    return {Stop::Exited, exit.code};
  }
  return {Stop::Returned, -1};
}

void AppTest::WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as an empty string, so PrinterBytes gives "" when nothing was printed.
std::string AppTest::ReadFile(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

void AppTest::MakeLibrary(const std::string& name, const std::vector<DotRows>& pictures) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < pictures.size(); ++i)
    names.push_back("PICTURE" + std::to_string(i + 1));
  WriteFile(name + ".SDR", SdrBytes(names));
  WriteFile(name + ".SHP", ShpBytes(pictures));
}

bool AppTest::ShowsCentred(int y, std::string_view text) {
  // "Address Not Saved" has 17 characters: 17 / 2 is 8, so it must start at column 32.
  const int x = 40 - static_cast<int>(text.size()) / 2;
  return Text(x, y, static_cast<int>(text.size())) == text;
}

// Only queues keys; a later Run consumes them. "ART.SDR" is shorter than 30 and gets an Enter, an
// empty text too, but a three-digit number gets none, as an extra Enter would land in the next
// field.
void AppTest::TypeLabel(std::string_view library, std::string_view number, std::string_view count,
                        std::string_view name, std::string_view street, std::string_view city) {
  const auto field = [this](std::string_view text, std::size_t capacity) {
    Keys().PushText(text);
    if (text.size() < capacity) Keys().PushKey(platform::keys::Enter);
  };
  field(library, 30);
  field(number, 3);
  field(count, 3);
  field(name, 30);
  field(street, 30);
  field(city, 30);
}

}  // namespace app_test
