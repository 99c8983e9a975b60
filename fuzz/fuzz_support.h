// Shared by the fuzz targets: a scratch folder that lives as long as the
// fuzzing process, and one headless step that ends normally when the
// program ends or its key script runs dry.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "platform/headless_backend.h"
#include "platform/program_end.h"

namespace fuzzing {

// Any failed invariant: the message names it, abort() makes libFuzzer keep the input.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

inline void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

// One per process, removed at exit (a crash leaves it behind for inspection).
class ScratchDir {
 public:
  explicit ScratchDir(const char* tag) {
    const char* base = std::getenv("TMPDIR");
    std::string templ =
        std::string(base && *base ? base : "/tmp") + "/tessivo-fuzz-" + tag + "-XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) Fail("mkdtemp");
    path_ = templ;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

  void Write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(*this / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) Fail("cannot write a scratch file");
  }

  // Removes every entry of the top folder whose name is not kept, so that
  // files a run saved do not pile up over millions of runs.
  void KeepOnly(const std::set<std::string>& kept) const {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ec)) {
      if (!kept.contains(entry.path().filename().string()))
        std::filesystem::remove_all(entry.path(), ec);
    }
  }

 private:
  std::string path_;
};

// The scratch folder of this fuzzing process; the tag names it at the first call.
inline const ScratchDir& ProcessScratch(const char* tag) {
  static const ScratchDir dir(tag);
  return dir;
}

// Drive C: and the start folder in dir. A small heap: setting up 4 MiB at
// every run would cost more than most runs do.
inline platform::Settings DriveSettings(const ScratchDir& dir, std::string printer = "/dev/null") {
  platform::Settings settings;
  settings.drives = {{'C', dir.path()}};
  settings.startDir = dir.path();
  settings.printer = std::move(printer);
  settings.heapBytes = 64 * 1024;
  return settings;
}

enum class End { Returned, ScriptDry, Exited };

struct StepEnd {
  End end = End::Returned;
  int exitCode = -1;
};

// A program end and a key script that ran dry are the normal ends of a
// fuzzed run; anything else thrown escapes and is a finding.
inline StepEnd RunStep(const std::function<void()>& step) {
  try {
    step();
  } catch (const platform::ScriptExhausted&) {
    return {End::ScriptDry, -1};
  } catch (const platform::ProgramExit& e) {
    return {End::Exited, e.code};
  }
  return {End::Returned, -1};
}

// Each input byte is one key. Mouse codes become the motion or button the
// headless mouse turns into that code (the pointer rests at 40, 13).
inline void PushFuzzedKey(platform::HeadlessBackend& keys, std::uint8_t code) {
  namespace k = platform::keys;
  switch (code) {
    case k::MouseUp:
      keys.PushMouse(40, 10, false, false);
      break;
    case k::MouseDown:
      keys.PushMouse(40, 16, false, false);
      break;
    case k::MouseLeft:
      keys.PushMouse(35, 13, false, false);
      break;
    case k::MouseRight:
      keys.PushMouse(45, 13, false, false);
      break;
    case k::MouseRightButton:
      keys.PushMouse(40, 13, false, true);
      keys.PushMouse(40, 13, false, false);
      break;
    case k::MouseLeftButton:
      keys.PushMouse(40, 13, true, false);
      keys.PushMouse(40, 13, false, false);
      break;
    default:
      keys.PushKey(code);
      break;
  }
}

}  // namespace fuzzing
