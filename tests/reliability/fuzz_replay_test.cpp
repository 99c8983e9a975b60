// Every input the fuzz targets keep (the crashes found, under
// fuzz/regressions/<target>/, and the seed corpora) replayed through the
// target's own invariants, in this build and its sanitizers.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Replay {
  std::string target;
  fs::path program;
};

std::vector<Replay> ReplayPrograms() {
  std::vector<Replay> out;
  for (const auto& entry : fs::directory_iterator(REPLAY_DIR)) {
    const std::string name = entry.path().filename().string();
    const std::string suffix = "_replay";
    if (name.size() > suffix.size() && name.ends_with(suffix))
      out.push_back({name.substr(0, name.size() - suffix.size()), entry.path()});
  }
  return out;
}

TEST(FuzzReplay, EveryKeptInputHoldsItsTargetsInvariants) {
  const std::vector<Replay> programs = ReplayPrograms();
  ASSERT_FALSE(programs.empty()) << "no replay programs in " << REPLAY_DIR;
  testing_support::TempDir scratch;
  for (const Replay& r : programs) {
    SCOPED_TRACE(r.target);
    std::string command = r.program.string();
    for (const char* kind : {"regressions", "corpus"}) {
      const fs::path inputs = fs::path(FUZZ_DIR) / kind / r.target;
      if (fs::is_directory(inputs)) command += " '" + inputs.string() + "'";
    }
    const std::string log = scratch / (r.target + ".log");
    // Each target makes its scratch folders under TMPDIR; keep them in ours.
    const int status =
        std::system(("TMPDIR='" + scratch.path() + "' " + command + " 2>'" + log + "'").c_str());
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text.str();
  }
}

}  // namespace
