// A scratch folder with a picture library for tessivo-merge, and ways to
// run it: in this process, or as the built program.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "support/label_stream.h"
#include "support/temp_dir.h"

namespace merge_test {

using testing_support::DotRows;

struct Outcome {
  int exit = -1;
  std::string out, err;
};

// RunMerge with `err` not a terminal.
Outcome RunHere(const std::vector<std::string>& args);

// The built program in folder `cwd`, standard input from `input` (a file).
Outcome RunProgram(const std::vector<std::string>& args, const std::string& cwd,
                   const std::string& input = "/dev/null", const std::string& output = "");

// Each test runs in its own scratch folder, so that what the program
// writes beside itself (LPT1.PRN, a command's LPT1.LOG) stays there.
class MergeTest : public ::testing::Test {
 protected:
  MergeTest();
  ~MergeTest() override;

  // --library, --picture 1 and --output job.prn, then `extra`.
  std::vector<std::string> Args(std::initializer_list<std::string> extra) const;
  std::string Job() const { return dir.ReadFile("job.prn"); }
  bool JobWritten() const;
  // The expected job: for each (picture, name, street, city, count).
  struct Label {
    int picture;
    std::string name, street, city;
    int count = 1;
  };
  std::string ExpectedJob(const std::vector<Label>& labels) const;

  testing_support::TempDir dir;
  std::vector<DotRows> pictures;

 private:
  std::string startFolder_;
};

}  // namespace merge_test
