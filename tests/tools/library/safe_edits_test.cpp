// Edits with other hands on the library: programs editing at once, edits
// cut off or failing at every step, and libraries named or set up in ways
// that would have an edit write into the wrong files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "library_fixtures.h"
#include "printing/library/library_guard.h"
#include "printing/library/picture_library.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC reports AddressSanitizer through a predefined macro and Clang through __has_feature, so both
// ways are asked. The memory test near the end skips itself when this is defined.
#define LIBRARY_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LIBRARY_TEST_ASAN 1
#endif
#endif

namespace {

using namespace library_fixtures;
namespace fs = std::filesystem;
using printing::EditStep;

// The built tool started as a process of its own, its output in files.
struct Started {
  pid_t pid = -1;
  std::string out, err;  // paths
};

// Returns as soon as the child is forked, so several tools can run at once; the caller passes the
// result to Wait once to collect the child. Runs alive together need different stems, since each
// child truncates its own two output files.
Started Start(const std::vector<std::string>& args, const std::string& stem,
              rlim_t fileSizeLimit = RLIM_INFINITY) {
  Started s{-1, stem + ".out", stem + ".err"};
  std::vector<std::string> copies = {LIBRARY_PROGRAM};
  copies.insert(copies.end(), args.begin(), args.end());
  // execv takes mutable, null-terminated strings and a null pointer at the end. These pointers
  // lead into `copies`, which must not change from here on. The array is built before the fork so
  // that the child allocates nothing.
  std::vector<char*> argv;
  argv.reserve(copies.size() + 1);
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  s.pid = fork();
  if (s.pid == 0) {
    const int out = open(s.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(s.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // 99, 97 and 98 stand for a failed redirection, limit or exec. They lie away from the 0, 1 and
    // 2 that these tests expect of the tool itself.
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(99);
    // The signal as a shell leaves it: the program itself must ignore it.
    signal(SIGXFSZ, SIG_DFL);
    // Both the soft and the hard limit are set, and they stay in force across execv. The limit
    // holds for any file the process writes, the redirected outputs included.
    const rlimit limit{fileSizeLimit, fileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(97);
    execv(argv[0], argv.data());
    _exit(98);
  }
  return s;
}

// The exit code, or -signal; the process's peak resident set if asked.
int Wait(const Started& s, long* peakKiB = nullptr) {
  int status = 0;
  rusage usage{};
  // wait4 collects this one child and gives its usage alone, not that of other children. -1000 for
  // a failed wait cannot be taken for a signal, as signal numbers are far smaller.
  if (wait4(s.pid, &status, 0, &usage) != s.pid) return -1000;
  if (peakKiB) *peakKiB = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// What the file holds so far; nothing before it is made.
std::string Slurp(const std::string& path) {
  // A child creates its output files some time after Start has returned, so a test that polls them
  // may look too early, and ReadBytes would throw.
  if (!fs::exists(path)) return "";
  const Bytes b = ReadBytes(path);
  return std::string(b.begin(), b.end());
}

// Gives each test a fresh pair of folders. Only the library goes into `dir`, so Entries can
// compare the whole folder and show a leftover working file by its name.
class SafeEditTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir;
  testing_support::TempDir scratch;  // images and outputs, out of the library's folder
  std::string Sdr() const { return dir / "LIB.SDR"; }
  std::string Shp() const { return dir / "LIB.SHP"; }

  // Writes pictures P1 to P5: 5 names of 16 bytes make an 80-byte index, and 5 records of 577
  // bytes a picture file of 2885. The seed makes the records differ, so a moved or removed picture
  // shows in the bytes. Other files in the folder are left alone.
  void MakeFive() {
    std::vector<Bytes> names, records;
    for (int i = 1; i <= 5; ++i) {
      names.push_back(Name("P" + std::to_string(i)));
      records.push_back(GoodRecord(i));
    }
    WriteBytes(Sdr(), Concat(names));
    WriteBytes(Shp(), Concat(records));
  }
  // An image with all dots set. Adding it succeeds with a warning, exit code 1 and not 0, which is
  // why tests that use it accept or expect 1.
  std::string BlackImage() const {
    std::string path = scratch / "black.pbm";
    WriteBytes(path, Pbm(88, 52, std::vector<bool>(88 * 52, true)));
    return path;
  }
  // Everything in the library's folder but its lock file, which stays.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      if (name != ".LIB.SDR.lock") names.insert(name);
    }
    return names;
  }
  // The index and the picture file are compared as a pair: a new picture file beside an old index
  // equals neither the old state nor the new one.
  struct State {
    Bytes sdr, shp;
    friend bool operator==(const State&, const State&) = default;
  };
  State Files() const { return {ReadBytes(Sdr()), ReadBytes(Shp())}; }
};

// The commands an edit can be, with "IMAGE" for an image file.
const std::vector<std::vector<std::string>> Edits = {
    {"add", "LIB", "IMAGE", "new one"}, {"replace", "LIB", "2", "IMAGE"},
    {"rename", "LIB", "3", "other"},    {"remove", "LIB", "2"},
    {"move", "LIB", "1", "4"},
};

std::vector<std::string> Args(const std::vector<std::string>& edit, const std::string& library,
                              const std::string& image) {
  std::vector<std::string> args;
  args.reserve(edit.size());
  // Only an argument that is exactly a placeholder is replaced: {"replace", "LIB", "2", "IMAGE"}
  // keeps "replace" and "2" and gets the two paths.
  for (const std::string& a : edit) args.push_back(a == "LIB" ? library : a == "IMAGE" ? image : a);
  return args;
}

TEST_F(SafeEditTest, TenAddsAtOnceGiveTenPicturesEachWithItsOwnName) {
  // Two empty files are a library of no pictures.
  WriteBytes(Sdr(), {});
  WriteBytes(Shp(), {});
  // Each image a bar of another width, so that each record is told apart.
  std::vector<Started> runs;
  // All ten are started before the first is waited for, so that they compete for the library. Bar
  // i fills columns 0 to i * 8: bar 0 is one dot wide, and bar 9 reaches column 72 of the 88.
  for (int i = 0; i < 10; ++i) {
    std::vector<bool> dots(88 * 52, false);
    for (int y = 0; y < 52; ++y)
      for (int x = 0; x <= i * 8; ++x) dots[static_cast<std::size_t>(y * 88 + x)] = true;
    const std::string image = scratch / ("bar" + std::to_string(i) + ".pbm");
    WriteBytes(image, Pbm(88, 52, dots));
    runs.push_back(Start({"add", Sdr(), image, "bar " + std::to_string(i)},
                         scratch / ("run" + std::to_string(i))));
  }
  std::set<std::string> said;
  for (const Started& s : runs) {
    EXPECT_EQ(Wait(s), 0) << Slurp(s.err);
    const std::string out = Slurp(s.out);
    // The text is cut before the quoted name. With the name left in, the ten lines would differ
    // even if two adds had taken the same number.
    said.insert(out.substr(0, out.find(" \"")));  // "added picture N"
  }
  EXPECT_EQ(said.size(), 10u) << "two adds said the same number";

  std::string error;
  const auto lib = printing::ReadLibrary(Sdr(), error);
  ASSERT_TRUE(lib) << error;
  ASSERT_EQ(lib->pictures.size(), 10u);
  EXPECT_TRUE(lib->problems.empty());
  std::set<std::string> names;
  for (const printing::Picture& pic : lib->pictures) {
    // Index 4 of "bar 7" is the digit, which works because the numbers stop at 9. For 7, column 56
    // must be set and column 57 clear; a name joined to another add's record fails one of the two.
    // The bars fill the full height, so row 10 is as good as another.
    names.insert(pic.name);
    // The name's number is the width of its own picture's bar.
    const int bar = pic.name[4] - '0';
    EXPECT_TRUE(printing::PictureDot(pic.record, bar * 8, 10)) << pic.name;
    EXPECT_FALSE(printing::PictureDot(pic.record, bar * 8 + 1, 10)) << pic.name;
  }
  EXPECT_EQ(names.size(), 10u);
  EXPECT_EQ(Entries(), (std::set<std::string>{"LIB.SDR", "LIB.SHP"}));
}

TEST_F(SafeEditTest, ASecondEditWaitsAndSaysSoOrWithNoWaitFailsAtOnce) {
  MakeFive();
  const State before = Files();
  std::string error;
  // The test itself holds the lock, so the tool processes below meet an edit that lasts exactly as
  // long as the test wants.
  auto held =
      printing::LibraryLock::Take(printing::RealIndexPath(Sdr()), printing::LockWait::Never, error);
  ASSERT_TRUE(held) << error;

  const Started refused = Start({"rename", Sdr(), "1", "x", "--no-wait"}, scratch / "refused");
  EXPECT_EQ(Wait(refused), 2);
  EXPECT_NE(Slurp(refused.err).find("LIB.SDR is being edited by another program"),
            std::string::npos)
      << Slurp(refused.err);
  EXPECT_EQ(Files(), before);

  const Started waiting = Start({"rename", Sdr(), "1", "x"}, scratch / "waiting");
  // The message arrives from another process at an unknown moment, so it is polled for. The
  // deadline turns a missing message into a failed expectation below instead of an endless loop.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Slurp(waiting.err).find("waiting") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_NE(Slurp(waiting.err).find("waiting for another edit of LIB.SDR to end"),
            std::string::npos)
      << Slurp(waiting.err);
  EXPECT_EQ(Files(), before) << "the edit went on while the lock was held";
  // The lock must be released before Wait: the child waits for the lock, and the test would wait
  // for the child.
  held.reset();
  EXPECT_EQ(Wait(waiting), 0) << Slurp(waiting.err);
  // Names are stored in capitals, so "x" is found as "X" and 15 blanks.
  EXPECT_EQ(NameAt(ReadBytes(Sdr()), 1), Name("X"));
}

// Every step an edit takes is made to fail in turn, or the edit is killed
// there: every later open sees the library as it was or as the edit made
// it, and the next edit removes what a killed one left.
TEST_F(SafeEditTest, AnEditFailedOrKilledAtAnyStepLeavesTheOldOrTheNewLibrary) {
  const std::string image = BlackImage();
  // Zero is free to mean a kill because the injected fault returns zero to let a step go on, so it
  // is no error to inject.
  const int Kill = 0;
  for (const auto& edit : Edits) {
    const std::vector<std::string> args = Args(edit, Sdr(), image);
    MakeFive();
    const State old = Files();
    const std::set<std::string> entries = Entries();
    // A run without faults gives the bytes that a completed edit must produce. The check that they
    // differ from the old ones keeps the old-or-new test below from passing for an edit that does
    // nothing.
    ASSERT_LE(Tool(args).code, 1) << edit[0];
    const State made = Files();
    ASSERT_NE(made, old);

    for (const int err : {Kill, ENOSPC, EIO}) {
      int steps = 0;
      // The loop needs no known step count: once `at` is past the last step, the fault does not
      // fire and the edit succeeds. With 12 steps, round 13 gets through and `steps` becomes 12.
      for (int at = 1;; ++at) {
        SCOPED_TRACE(edit[0] + ", step " + std::to_string(at) + ", " +
                     (err == Kill ? std::string("killed") : std::strerror(err)));
        MakeFive();
        // The fault runs in the forked child and counts in the child's copy of this variable; the
        // parent's copy stays 0.
        int calls = 0;
        const Result r = ToolInChild(
            args, [] { return true; },
            [&](EditStep, const fs::path&) {
              if (++calls != at) return 0;
              if (err == Kill) raise(SIGKILL);
              return err;
            });
        if (r.code == 0 || r.code == 1) {
          steps = at - 1;
          EXPECT_EQ(Files(), made);
          break;
        }
        // A killed edit has no chance to clean up, so its leftovers are allowed until the next
        // edit. A failed one must have removed its own files by the time it exits.
        if (err == Kill) {
          EXPECT_EQ(r.code, -1);
        } else {
          EXPECT_EQ(r.code, 2);
          EXPECT_NE(r.err.find("the library is as it was"), std::string::npos) << r.err;
          EXPECT_EQ(Entries(), entries) << "a failed edit left a file";
        }
        std::string error;
        // The library is opened before its bytes are compared, because a kill between the two
        // renames leaves a mixed pair that opening it undoes.
        const auto lib = printing::ReadLibrary(Sdr(), error);
        ASSERT_TRUE(lib) << error;
        EXPECT_TRUE(lib->problems.empty()) << lib->problems.front();
        const State seen = Files();
        EXPECT_TRUE(seen == old || seen == made);
        // Picture 5 is given the name it already has: the edit is run for its cleanup, not for a
        // change.
        ASSERT_LE(Tool({"rename", Sdr(), "5", "P5"}).code, 1);
        EXPECT_EQ(Entries(), entries) << "the next edit left what a killed one made";
      }
      // Two new files, each made, written, flushed, its old one kept and
      // renamed; the intent file written and removed.
      EXPECT_EQ(steps, 12) << edit[0];
    }
  }
}

TEST_F(SafeEditTest, AnEditCutOffBetweenItsRenamesIsUndoneByTheNextProgramToOpenIt) {
  MakeFive();
  const State old = Files();
  const std::string image = BlackImage();
  // Killed just before its second rename: the new picture file is in place
  // beside the old index.
  int renames = 0;
  const Result r = ToolInChild(
      {"remove", Sdr(), "1"}, [] { return true; },
      [&](EditStep step, const fs::path&) {
        // The fault is called before its step is carried out, so a kill at the second Rename
        // leaves the first done and the second not.
        if (step == EditStep::Rename && ++renames == 2) raise(SIGKILL);
        return 0;
      });
  ASSERT_EQ(r.code, -1);
  ASSERT_NE(Files(), old) << "the first rename had not happened";
  ASSERT_TRUE(fs::exists(dir / ".LIB.SDR.intent"));

  // A command that only lists is enough to undo the edit and remove its note.
  const Result listed = Tool({"list", Sdr()});
  EXPECT_EQ(listed.code, 0) << listed.err;
  EXPECT_EQ(Files(), old);
  EXPECT_FALSE(fs::exists(dir / ".LIB.SDR.intent"));
}

TEST_F(SafeEditTest, ANoteThatIsNotAnEditsIntentRenamesNothing) {
  MakeFive();
  const State old = Files();
  WriteBytes(dir / "passwd", Name("KEEP ME"));
  // The note has the right first and last lines, so what must stop it is the path leading out of
  // the library's folder.
  dir.WriteFile(".LIB.SDR.intent", "tessivo library edit 1\n../passwd\t.LIB.SHP.abcdef\t-\nend\n");
  const Result r = Tool({"rename", Sdr(), "1", "x"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("not the note of an unfinished edit of this library"), std::string::npos)
      << r.err;
  EXPECT_EQ(Files(), old);
  EXPECT_EQ(ReadBytes(dir / "passwd"), Name("KEEP ME"));
  const Result listed = Tool({"list", Sdr()});
  // The unusable note makes an edit fail with 2, but a listing end with 1 and a message.
  EXPECT_EQ(listed.code, 1);
  EXPECT_NE(listed.err.find("an edit was cut off and could not be undone"), std::string::npos)
      << listed.err;
}

TEST(ParseIntent, TakesOnlyTheLibrarysOwnFilesAndTheirCopies) {
  // A note is a heading, one line for each file and a closing "end". A line holds the file's name
  // and two copy names parted by tabs, with "-" where there is no second copy. The refused texts
  // each break one rule, such as a path in a name, a copy belonging to the other file, one copy
  // named twice, a file listed twice or a missing "end".
  const struct {
    const char* text;
    bool taken;
  } cases[] = {
      {"tessivo library edit 1\nLIB.SHP\t.LIB.SHP.a1B2c3\t.LIB.SHP.x9Y8z7\n"
       "LIB.SDR\t.LIB.SDR.q1w2e3\t-\nend\n",
       true},
      // The picture file in any case, as the reader finds it.
      {"tessivo library edit 1\nlib.shp\t.lib.shp.a1B2c3\t-\nend\n", true},
      {"tessivo library edit 1\n../LIB.SHP\t.LIB.SHP.a1B2c3\t-\nend\n", false},
      {"tessivo library edit 1\nOTHER.SDR\t.OTHER.SDR.a1B2c3\t-\nend\n", false},
      {"tessivo library edit 1\nLIB.SHP\t../.LIB.SHP.a1B2c3\t-\nend\n", false},
      {"tessivo library edit 1\nLIB.SHP\t.LIB.SHP.a1/2c3\t-\nend\n", false},
      {"tessivo library edit 1\nLIB.SHP\t.LIB.SHP.a1B2c3\t.LIB.SDR.x9Y8z7\nend\n", false},
      {"tessivo library edit 1\nLIB.SHP\t.LIB.SHP.a1B2c3\t.LIB.SHP.a1B2c3\nend\n", false},
      {"tessivo library edit 1\nLIB.SHP\t.LIB.SHP.a1B2c3\t-\n", false},  // cut off
      {"tessivo library edit 1\nLIB.SHP\t.LIB.SHP.a1B2c3\nend\n", false},
      {"tessivo library edit 1\nLIB.SHP\t.LIB.SHP.a1B2c3\t-\nLIB.SHP\t.LIB.SHP.q1w2e3\t-\nend\n",
       false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(printing::ParseIntent(c.text, "LIB.SDR").has_value(), c.taken);
  }
  const std::vector<printing::IntentStep> steps = {
      {"LIB.SHP", ".LIB.SHP.a1B2c3", ""}, {"LIB.SDR", ".LIB.SDR.q1w2e3", ".LIB.SDR.x9Y8z7"}};
  // The round trip covers both forms of the last field: the empty string of the first step must
  // come back empty and the name in the second unchanged.
  EXPECT_EQ(printing::ParseIntent(printing::FormatIntent(steps), "LIB.SDR"), steps);
}

TEST_F(SafeEditTest, OnlyAnSdrIndexWithAPictureFileOfItsOwnIsTaken) {
  MakeFive();
  const State old = Files();
  const std::string image = BlackImage();
  const struct {
    std::vector<std::string> args;
    const char* said;
  } refused[] = {
      // The picture file given as the library: its "picture file" is itself.
      {{"add", Shp(), image, "x", "--force"}, "a library is given by its .SDR index"},
      {{"list", dir / "LIB.TXT"}, "a library is given by its .SDR index"},
  };
  for (const auto& c : refused) {
    const Result r = Tool(c.args);
    EXPECT_EQ(r.code, 2) << c.args[1];
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(Files(), old);
  }
  // The index is found although the name is given in lower case.
  EXPECT_EQ(Tool({"list", dir / "lib.sdr"}).code, 0);

  // An index and a picture file that lead to one file.
  fs::remove(Shp());
  // The old file has to go first, since a link cannot be made over an existing name. The relative
  // target is resolved from the link's own folder, so LIB.SHP now leads to the index beside it.
  fs::create_symlink("LIB.SDR", Shp());
  // The force option of the add must not lift this refusal: writing the pictures would overwrite
  // the index.
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"list", Sdr()}, {"add", Sdr(), image, "x", "-f"}}) {
    const Result r = Tool(args);
    EXPECT_EQ(r.code, 2) << args[0];
    EXPECT_NE(r.err.find("are one file"), std::string::npos) << r.err;
  }
  EXPECT_EQ(ReadBytes(Sdr()), old.sdr);
}

TEST_F(SafeEditTest, ReadOnlyFilesAreReplacedOnlyWithForce) {
  MakeFive();
  const State old = Files();
  // Renaming a new file over an old one needs write permission on the folder, not on the file. The
  // system would therefore not stop the edit, and the tool has to look at the file's mode itself.
  const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(Sdr(), readOnly);
  const Result r = Tool({"rename", Sdr(), "1", "x"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("read-only; edit it with --force"), std::string::npos) << r.err;
  EXPECT_EQ(Files(), old);
  const Result forced = Tool({"rename", Sdr(), "1", "x", "--force"});
  EXPECT_EQ(forced.code, 0) << forced.err;
  EXPECT_EQ(NameAt(ReadBytes(Sdr()), 1), Name("X"));
  // The replacement is a new file, so the old one's mode must have been carried over to it.
  EXPECT_EQ(fs::status(Sdr()).permissions(), readOnly);
}

// An edit streams the pictures it keeps: one of 100,000 pictures (59 MB)
// holds hardly more than one of a thousand.
TEST_F(SafeEditTest, AnEditOfAHundredThousandPicturesHoldsAsLittleAsOneOfAThousand) {
#ifdef LIBRARY_TEST_ASAN
  GTEST_SKIP() << "AddressSanitizer keeps freed memory in quarantine: the peak says nothing";
#endif
  const std::string image = BlackImage();
  auto peakOfAdd = [&](int pictures) {
    {
      // The inner block closes both streams, and so writes out their buffers, before the tool is
      // started. Opening them also truncates the files, so the second call does not build on the
      // first.
      std::ofstream sdr(Sdr(), std::ios::binary), shp(Shp(), std::ios::binary);
      const Bytes record = GoodRecord(1), name = Name("P");
      for (int i = 0; i < pictures; ++i) {
        sdr.write(reinterpret_cast<const char*>(name.data()), 16);
        shp.write(reinterpret_cast<const char*>(record.data()), 577);
      }
    }
    long peak = 0;
    const Started s = Start({"add", Sdr(), image, "new"}, scratch / "add");
    EXPECT_EQ(Wait(s, &peak), 1) << Slurp(s.err);  // all dots: a warning
    return peak;
  };
  // The small library is measured first, so the size check below sees the large one: 100,000
  // pictures and the added one.
  const long small = peakOfAdd(1000), large = peakOfAdd(100000);
  EXPECT_EQ(fs::file_size(Shp()), 100001u * 577);
  // The large library has 99,000 more pictures of 16 + 577 bytes, about 58.7 MB. An edit that held
  // them in memory would go far beyond the 4 MiB allowed here.
  EXPECT_LT(large - small, 4 * 1024)
      << "KiB: " << small << " for 1,000, " << large << " for 100,000";
}

TEST_F(SafeEditTest, AFileSizeLimitGivesAnErrorAndLeavesNoNewFile) {
  MakeFive();
  const State old = Files();
  const std::set<std::string> entries = Entries();
  // 2000 bytes lie between the two new files: six names take 96 bytes and fit, while six records
  // take 3462 and do not. The write that fails is therefore the picture file's.
  const Started s = Start({"add", Sdr(), BlackImage(), "big"}, scratch / "limited", 2000);
  // Wait would give a negative number if the signal had ended the tool, so 2 shows that it met the
  // limit as an ordinary write error and could clean up.
  EXPECT_EQ(Wait(s), 2) << "killed by its signal, or done";
  EXPECT_NE(Slurp(s.err).find("cannot write LIB.SHP: File too large"), std::string::npos)
      << Slurp(s.err);
  EXPECT_EQ(Files(), old);
  EXPECT_EQ(Entries(), entries);
}

}  // namespace
