// The README's first command as a new user meets it: in a fresh copy of the
// source, with nothing built yet, it builds the programs an install puts in
// place and nothing else, Tessivo's first screen comes up on the example
// library, and the README's install then finds everything it installs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "pty_harness.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The first line of the README's first code block.
std::string FirstReadmeCommand() {
  std::ifstream in(TESSIVO_SOURCE_DIR "/README.md");
  bool inBlock = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("```")) {
      inBlock = true;
    } else if (inBlock) {
      return line;
    }
  }
  return {};
}

// Programs the build made, relative to the build folder; CMake's own probes
// (under CMakeFiles) are not the build's.
std::set<std::string> ProgramsIn(const fs::path& build) {
  std::set<std::string> programs;
  for (auto it = fs::recursive_directory_iterator(build); it != fs::end(it); ++it) {
    if (it->path().filename() == "CMakeFiles") {
      it.disable_recursion_pending();
      continue;
    }
    const fs::perms exec = fs::perms::owner_exec;
    if (it->is_regular_file() && (it->status().permissions() & exec) != fs::perms::none)
      programs.insert(fs::relative(it->path(), build).string());
  }
  return programs;
}

// Every file the install put under `stage`, relative to it.
std::set<std::string> FilesIn(const fs::path& stage) {
  std::set<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(stage))
    if (e.is_regular_file()) files.insert(fs::relative(e.path(), stage).string());
  return files;
}

TEST(RunExample, FreshCopyBuildsOnlyTheProgramsAndShowsTheFirstScreen) {
  const std::string command = FirstReadmeCommand();
  ASSERT_EQ(command, "bash scripts/run-example");

  testing_support::TempDir dir;
  const std::string copy = dir / "tessivo";
  // The source as a clone has it: no build folder, no repository.
  const std::string copyCommand = "mkdir '" + copy +
                                  "' && tar -C '" TESSIVO_SOURCE_DIR
                                  "' --exclude=./.git --exclude='./build*' -cf - . | tar -C '" +
                                  copy + "' -xf -";
  ASSERT_EQ(std::system(copyCommand.c_str()), 0);
  // A test never installs packages: with one missing the command fails here.
  dir.MakeDir("bin");
  for (const char* tool : {"sudo", "apt-get"})
    dir.WriteFile(std::string("bin/") + tool,
                  "#!/bin/sh\necho \"$0: not in a test\" >&2\nexit 1\n");
  ASSERT_EQ(
      std::system(("chmod +x '" + dir / "bin/sudo" + "' '" + dir / "bin/apt-get" + "'").c_str()),
      0);

  ptyharness::PtySession pty(
      {.env = {"PATH=" + dir / "bin" + ":" + std::getenv("PATH")}, .workDir = copy});
  pty.Start({"/bin/bash", "-c", command});
  // The build itself is what takes the time: minutes on a loaded machine.
  ASSERT_TRUE(pty.WaitForText("T E S S I V O", 15 * 60 * 1000)) << pty.Screen();
  pty.Type(" ");
  ASSERT_TRUE(pty.WaitForText("Enter Graphic Library Name :")) << pty.Screen();
  pty.Type("\x1b[21~");  // F10
  const auto status = pty.WaitExit();
  ASSERT_TRUE(status) << pty.Screen();
  EXPECT_FALSE(status->signalled);
  EXPECT_EQ(status->code, 0);

  // The installed programs and the generator their build runs (the
  // printer's draft font); the tests, the fuzz replays and the benchmarks
  // are left to scripts/test.
  EXPECT_EQ(ProgramsIn(copy + "/build"),
            (std::set<std::string>{"printing/tessivo_make_draft_font", "tessivo", "tessivo-library",
                                   "tessivo-merge", "tessivo-merge-preview", "tessivo-preview",
                                   "tessivotopdf"}));

  // The README's next command, `sudo cmake --install build`, into a staging
  // folder instead of the machine's own.
  const std::string install =
      "DESTDIR='" + dir / "stage" + "' cmake --install '" + copy + "/build' >/dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0) << install;
  std::set<std::string> programs;
  for (const std::string& file : FilesIn(dir / "stage")) {
    const std::string name = fs::path(file).filename().string();
    if (name.starts_with("tessivo") && fs::path(file).extension().empty()) programs.insert(name);
  }
  // tessivo-merge-preview is tessivo-merge's drawing half, in libexec.
  EXPECT_EQ(programs,
            (std::set<std::string>{"tessivo", "tessivo-library", "tessivo-merge",
                                   "tessivo-merge-preview", "tessivo-preview", "tessivotopdf"}));

  // The preview where examples/README.md says it is.
  std::ifstream examplesReadme(copy + "/examples/README.md");
  const std::string text(std::istreambuf_iterator<char>(examplesReadme), {});
  const std::regex previewPath("build/[^ `]*tessivo-preview");
  std::smatch named;
  ASSERT_TRUE(std::regex_search(text, named, previewPath)) << text;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), previewPath);
       it != std::sregex_iterator(); ++it)
    EXPECT_TRUE(fs::exists(copy + "/" + it->str())) << it->str();
  const ptyharness::CapturedRun sheet =
      ptyharness::RunWithoutTerminal({copy + "/" + named.str(), "--library",
                                      copy + "/examples/SAMPLE.SDR", "-o", dir / "sheet.png"});
  ASSERT_TRUE(sheet.status);
  EXPECT_EQ(sheet.status->code, 0) << sheet.err;
  std::ifstream png(dir / "sheet.png", std::ios::binary);
  std::string magic(4, '\0');
  png.read(magic.data(), 4);
  EXPECT_EQ(magic, "\x89PNG");
}

}  // namespace
