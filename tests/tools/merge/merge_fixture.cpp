/*
 * Runs the merge either in this process, with string streams for its output, or as the built
 * program in a child process, and hands back exit code and output in the same form. The fixture
 * lays out a scratch folder with a library of three test pictures and makes it the working
 * directory for the length of a test. The same pictures are kept in memory, so that the expected
 * job is built from them and not from the program's own output.
 */
#include "merge_fixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/merge/merge.h"

namespace merge_test {

Outcome RunHere(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  Outcome o;
  o.exit = merge::RunMerge(args, out, err, false);
  o.out = out.str();
  o.err = err.str();
  return o;
}

Outcome RunProgram(const std::vector<std::string>& args, const std::string& cwd,
                   const std::string& input, const std::string& output) {
  // Output is caught in files, not pipes, so the child cannot block on a full pipe while waitpid
  // waits.
  const testing_support::TempDir capture;
  const std::string outFile = output.empty() ? capture / "out" : output;
  const std::string errFile = capture / "err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0666);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0666);
  // The program runs in `cwd`, where its default printer file lies.
  std::vector<std::string> argvStore = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", cwd,
                                        MERGE_PROGRAM};
  // The shell gets `cwd` as $0 and the program with its arguments as "$@", so an argument such as
  // "|cat > job.out" arrives unsplit. Through exec the exit status is the program's own.
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(argvStore.size() + 1);
  // These pointers reach into argvStore, which must not change from here until the spawn.
  for (std::string& s : argvStore) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  Outcome o;
  const int rc = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The exit code stays -1, which no finished program gives.
  if (rc != 0) return o;
  int status = 0;
  waitpid(pid, &status, 0);
  // A program ended by signal 11 gives 139, as a shell reports it.
  o.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (output.empty()) o.out = capture.ReadFile("out");
  o.err = capture.ReadFile("err");
  return o;
}

MergeTest::MergeTest() : startFolder_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(dir.path());
  pictures = {testing_support::TestPicture(1), testing_support::TestPicture(2),
              testing_support::TestPicture(3)};
  dir.WriteFile("LIB.SDR", testing_support::SdrBytes({"ONE", "TWO", "THREE"}));
  // Another case than the index: found as DOS finds it.
  dir.WriteFile("lib.shp", testing_support::ShpBytes(pictures));
}

MergeTest::~MergeTest() {
  // Leaves the folder before `dir` is destroyed; the error code keeps the destructor from
  // throwing.
  std::error_code ec;
  std::filesystem::current_path(startFolder_, ec);
}

std::vector<std::string> MergeTest::Args(std::initializer_list<std::string> extra) const {
  std::vector<std::string> args = {"--library", dir / "LIB.SDR", "--picture",
                                   "1",         "--output",      dir / "job.prn"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

bool MergeTest::JobWritten() const { return std::filesystem::exists(dir / "job.prn"); }

std::string MergeTest::ExpectedJob(const std::vector<Label>& labels) const {
  std::string stream;
  for (const Label& l : labels) {
    // Pictures are numbered from 1, the vector from 0.
    const std::string one =
        testing_support::ExpectedLabel(pictures[static_cast<std::size_t>(l.picture - 1)],
                                       testing_support::AddressBeside(l.name, l.street, l.city));
    for (int n = 0; n < l.count; ++n) stream += one;
  }
  return testing_support::ExpectedJob(stream);
}

}  // namespace merge_test
