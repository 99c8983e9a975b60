// The built program on a list of a thousand rows, as a user runs it: to a
// printer file and to a spooler command, the bytes checked against the
// stream the test works out itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "merge_fixture.h"

namespace merge_test {
namespace {

using testing_support::SameStream;

class MergeEndToEnd : public MergeTest {
 protected:
  // 1,000 rows under a header; every tenth row gives two labels of picture
  // 2, and the names run past what fits beside the picture now and then.
  MergeEndToEnd() {
    std::string csv = "\xEF\xBB\xBFName,Street,City,Count,Picture\r\n";
    for (int i = 0; i < 1000; ++i) {
      const std::string n = std::to_string(i);
      const bool special = i % 10 == 0;
      const Label label{special ? 2 : 1, "M\xC3\xBCller " + n, n + " \"Elm\" St", "Salem, MA",
                        special ? 2 : 1};
      csv += label.name + "," + "\"" + n + " \"\"Elm\"\" St\"" + ",\"Salem, MA\"," +
             (special ? "2,2" : ",") + "\r\n";
      labels.push_back(label);
    }
    dir.WriteFile("members.csv", csv);
    // What goes to the printer is code page 437: u with diaeresis is 0x81.
    for (Label& l : labels) l.name.replace(1, 2, 1, '\x81');
  }
  std::vector<Label> labels;
};

TEST_F(MergeEndToEnd, AThousandRowsToAPrinterFile) {
  const Outcome o = RunProgram(
      {"--library", "LIB.SDR", "--picture", "1", "--printer", "LABELS.PRN", "members.csv"},
      dir.path());
  EXPECT_EQ(o.exit, 0) << o.err;
  EXPECT_TRUE(SameStream(dir.ReadFile("LABELS.PRN"), ExpectedJob(labels)));
  EXPECT_EQ(o.err, "tessivo-merge: 1000 addresses, 1100 labels, 0 warnings\n");
}

TEST_F(MergeEndToEnd, AThousandRowsToOneCommand) {
  const std::string command = "|cat > job.out; echo ran >> runs";
  const Outcome o = RunProgram(
      {"--library", "LIB.SDR", "--picture", "1", "--printer", command, "members.csv"}, dir.path());
  EXPECT_EQ(o.exit, 0) << o.err;
  EXPECT_TRUE(SameStream(dir.ReadFile("job.out"), ExpectedJob(labels)));
  EXPECT_EQ(dir.ReadFile("runs"), "ran\n");
}

}  // namespace
}  // namespace merge_test
