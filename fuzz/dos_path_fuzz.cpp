// Arbitrary DOS paths resolved, opened, created and searched against two
// temporary drives. Input: one byte choosing C:'s current directory, then
// the path. Invariants: no resolved host path leaves its drive's directory,
// checked lexically and, where the path exists, with realpath; no file is
// opened or created outside it; the folders around the drives stay as they
// were.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "platform/dos/directories.h"
#include "platform/dos/dos_paths.h"
#include "platform/dos/files.h"
#include "platform/state.h"

namespace {

namespace fs = std::filesystem;
using fuzzing::Check;

const fuzzing::ScratchDir& Scratch() { return fuzzing::ProcessScratch("paths"); }

const std::string OutsideText = "not to be reached";

// C: and D: side by side, and next to them a folder whose name starts like
// C:'s, so that a plain prefix test of the path would be fooled.
// The files of the drives with their contents, so that a run that replaced
// one can put it back.
const std::vector<std::pair<std::string, std::string>>& DriveFiles() {
  static const std::vector<std::pair<std::string, std::string>> files = {
      {"C/A.TXT", "a"},
      {"C/SUB/B.TXT", "b"},
      {"C/SUB/DEEP/lower.txt", "c"},
      {"C/Long File Name.text", "d"},
      {"D/X.DAT", "x"},
      {"OUTSIDE.TXT", OutsideText}};
  return files;
}

void MakeDrives() {
  const fuzzing::ScratchDir& s = Scratch();
  std::error_code ec;
  fs::remove_all(s / "C", ec);
  fs::remove_all(s / "D", ec);
  fs::create_directories(s / "C/SUB/DEEP");
  fs::create_directories(s / "C/Long Folder Name");
  fs::create_directories(s / "CX");
  fs::create_directories(s / "D");
  for (const auto& [name, content] : DriveFiles()) s.Write(name, content);
  fs::create_directory_symlink("SUB", s / "C/LINK", ec);
}

// Undoes a file the run created or replaced: cheaper than making the drives again.
void UndoCreate(const std::string& hostPath) {
  const fuzzing::ScratchDir& s = Scratch();
  const fs::path made = fs::weakly_canonical(hostPath);
  for (const auto& [name, content] : DriveFiles()) {
    if (fs::weakly_canonical(s / name) == made) return s.Write(name, content);
  }
  std::error_code ec;
  fs::remove(made, ec);
}

bool Within(const std::string& path, const std::string& root) {
  const fs::path p = fs::path(path).lexically_normal();
  const fs::path r = fs::path(root).lexically_normal();
  auto [rootEnd, pathAt] = std::mismatch(r.begin(), r.end(), p.begin(), p.end());
  // A trailing separator of the root normalises to an empty last element.
  return rootEnd == r.end() || (std::next(rootEnd) == r.end() && rootEnd->empty());
}

std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return {};
  std::string out(real);
  free(real);
  return out;
}

void CheckConfined(const std::string& host, const std::string& root, const char* what) {
  const std::string real = RealPath(host);
  if (Within(host, root) && (real.empty() || Within(real, RealPath(root)))) return;
  std::fprintf(stderr, "host path \"%s\" (real \"%s\"), drive root \"%s\"\n", host.c_str(),
               real.c_str(), root.c_str());
  fuzzing::Fail(what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool made = (MakeDrives(), true);
  (void)made;
  if (size < 1) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const fuzzing::ScratchDir& s = Scratch();

  platform::Settings settings;
  settings.drives = {{'C', s / "C"}, {'D', s / "D/"}};
  settings.startDir = s / "C";
  settings.printer = "/dev/null";
  settings.heapBytes = 64 * 1024;  // unused here; a large one would cost more than the run
  platform::HeadlessSession session(settings);
  platform::DosState& dos = platform::State().dos;
  static const char* const currentDirs[] = {"", "SUB", "SUB\\DEEP", "LINK"};
  dos.currentDirs['C'] = currentDirs[data[0] % 4];
  if (data[0] & 0x80) dos.currentDrive = 'D';

  platform::DosPath parsed;
  const bool parses = platform::ParseDosPath(dos, text, parsed) == 0;
  const std::string root = parses ? dos.driveRoots.at(parsed.drive) : std::string();

  const std::string resolved = platform::ResolveDosPath(text);
  Check(resolved.empty() || parses, "a path that does not parse resolved to a host path");
  if (!resolved.empty()) CheckConfined(resolved, root, "a resolved path leaves its drive");
  if (parses) {
    platform::HostPath host;
    if (platform::ResolveHostPath(dos, parsed, host) == 0) {
      CheckConfined(host.full, root, "a host path leaves its drive");
      Check(!host.exists || fs::symlink_status(host.full).type() != fs::file_type::not_found,
            "a path said to exist does not");
    }
  }

  // A file variable keeps only the first 79 characters of its name.
  platform::DosPath boundPath;
  const bool boundParses = platform::ParseDosPath(dos, text.substr(0, 79), boundPath) == 0;
  const std::string boundRoot = boundParses ? dos.driveRoots.at(boundPath.drive) : std::string();
  {
    platform::DosFile file;
    platform::AssignFile(file, text);
    platform::OpenFileForReading(file, 1);
    const int error = platform::LastIoError();
    if (error == 0 && file.name.empty()) {
      // An unnamed file is the empty file the run time gives for no name.
      Check(file.hostPath == "/dev/null", "an unnamed file opened a real file");
      platform::CloseFile(file);
    } else if (error == 0) {
      Check(boundParses, "a path that does not parse opened a file");
      CheckConfined(file.hostPath, boundRoot, "a file opened outside its drive");
      platform::CloseFile(file);
    }
    platform::LastIoError();
  }

  std::string created;
  {
    platform::DosFile file;
    platform::AssignFile(file, text);
    platform::CreateFile(file, 1);
    if (platform::LastIoError() == 0) {
      created = file.hostPath;
      Check(boundParses, "a path that does not parse created a file");
      CheckConfined(file.hostPath, boundRoot, "a file created outside its drive");
      if (!file.tempPath.empty())
        CheckConfined(file.tempPath, boundRoot, "a replacement written outside its drive");
      platform::CloseFile(file);
    }
    platform::LastIoError();
  }

  platform::SearchRec rec;
  platform::FindFirstEntry(text, platform::attr::AnyFile, rec);
  for (int n = 0; n < 64 && platform::DosError() == 0; ++n) {
    Check(!rec.Name.empty() && rec.Name.size() <= 12, "a found name that is no 8.3 name");
    platform::FindNextEntry(rec);
  }

  std::set<std::string> around;
  for (const auto& entry : fs::directory_iterator(s.path()))
    around.insert(entry.path().filename().string());
  Check(around == std::set<std::string>{"C", "CX", "D", "OUTSIDE.TXT"},
        "an entry appeared beside the drives");
  Check(fs::is_empty(s / "CX"), "a file appeared in the folder beside C:");
  Check(fs::file_size(s / "OUTSIDE.TXT") == OutsideText.size(),
        "the file beside the drives changed");
  if (!created.empty()) UndoCreate(created);
  return 0;
}
