// Directory search over real temporary directories: attributes, masks,
// order, dot entries, dates, sizes, errors and the current directory.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/directories.h"
#include "platform/dos/dos_entry.h"
#include "platform/dos/files.h"
#include "platform/state.h"
#include "support/dos_fixture.h"
#include "support/local_time.h"

namespace platform {
namespace {

struct Listed {
  std::string name;
  std::uint8_t attr;
  std::uint32_t size;
  std::uint32_t time;
};

// Every entry of one search, and the error that ended it.
std::vector<Listed> List(std::string_view pattern, std::uint8_t mask, int* endError = nullptr) {
  std::vector<Listed> out;
  SearchRec rec;
  FindFirstEntry(pattern, mask, rec);
  while (DosError() == 0) {
    out.push_back({rec.Name, rec.Attr, rec.Size, rec.Time});
    FindNextEntry(rec);
  }
  if (endError) *endError = DosError();
  return out;
}

std::set<std::string> Names(const std::vector<Listed>& entries) {
  std::set<std::string> out;
  for (const Listed& e : entries) out.insert(e.name);
  return out;
}

class DosDirectories : public testing_support::DosFixture {
 protected:
  // plain file, read-only file, hidden file, subdirectory, hidden
  // directory, fifo, a link to a file and a link that leads nowhere.
  void MakeMixedDirectory() {
    dir.MakeDir("box");
    dir.WriteFile("box/plain.txt", "hello");
    dir.WriteFile("box/locked.txt", "x");
    chmod((dir / "box/locked.txt").c_str(), 0444);
    dir.WriteFile("box/.hidden", "");
    dir.MakeDir("box/sub");
    dir.MakeDir("box/.git");
    ASSERT_EQ(mkfifo((dir / "box/pipe").c_str(), 0644), 0);
    ASSERT_EQ(symlink("plain.txt", (dir / "box/link.txt").c_str()), 0);
    ASSERT_EQ(symlink("missing.txt", (dir / "box/dangling").c_str()), 0);
  }
};

TEST_F(DosDirectories, AttributesFollowTheKindOfHostEntry) {
  MakeMixedDirectory();
  std::map<std::string, Listed> byName;
  for (const Listed& e : List("C:\\BOX\\*.*", attr::AnyFile)) byName[e.name] = e;
  const std::map<std::string, std::uint8_t> expected = {
      {".", 16},   {"..", 16},    {"PLAIN.TXT", 32}, {"LOCKED.TXT", 33}, {"HIDDEN~1", 34},
      {"SUB", 16}, {"GIT~1", 18}, {"PIPE", 4},       {"LINK.TXT", 32},
  };
  EXPECT_EQ(byName.size(), expected.size()) << "the dangling link must not be listed";
  for (const auto& [name, a] : expected) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(byName.contains(name));
    EXPECT_EQ(byName[name].attr, a);
  }
  EXPECT_EQ(byName["PLAIN.TXT"].size, 5u);
  EXPECT_EQ(byName["LINK.TXT"].size, 5u);
  EXPECT_EQ(byName["SUB"].size, 0u);
}

TEST_F(DosDirectories, HiddenSystemAndDirectoryEntriesNeedTheirMaskBit) {
  MakeMixedDirectory();
  const std::set<std::string> always = {"PLAIN.TXT", "LOCKED.TXT", "LINK.TXT"};
  struct Case {
    std::uint8_t mask;
    std::set<std::string> extra;
  };
  const Case cases[] = {
      {0, {}},
      {attr::ReadOnly | attr::Archive, {}},
      {attr::Hidden, {"HIDDEN~1"}},
      {attr::SysFile, {"PIPE"}},
      {attr::Directory, {".", "..", "SUB"}},
      {attr::Directory | attr::Hidden, {".", "..", "SUB", "GIT~1", "HIDDEN~1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mask " + std::to_string(c.mask));
    std::set<std::string> want = always;
    want.insert(c.extra.begin(), c.extra.end());
    EXPECT_EQ(Names(List("C:\\BOX\\*.*", c.mask)), want);
  }
}

TEST_F(DosDirectories, DotEntriesComeFirstInASubdirectoryOnly) {
  dir.MakeDir("sub");
  dir.WriteFile("sub/a.txt", "");
  dir.WriteFile("top.txt", "");
  const auto root = List("C:\\*.*", attr::Directory);
  EXPECT_FALSE(Names(root).contains(".."));
  EXPECT_FALSE(Names(root).contains("."));
  EXPECT_TRUE(Names(root).contains("SUB"));

  const auto sub = List("C:\\SUB\\*.*", attr::Directory);
  ASSERT_EQ(sub.size(), 3u);
  EXPECT_EQ(sub[0].name, ".");
  EXPECT_EQ(sub[1].name, "..");
  EXPECT_EQ(sub[1].attr, attr::Directory);
  EXPECT_EQ(sub[2].name, "A.TXT");
  // A pattern with an extension, or a mask without the directory bit, leaves them out.
  EXPECT_EQ(Names(List("C:\\SUB\\*.TXT", attr::Directory)), std::set<std::string>{"A.TXT"});
  EXPECT_EQ(Names(List("C:\\SUB\\*.*", 0)), std::set<std::string>{"A.TXT"});
}

TEST_F(DosDirectories, EntriesComeInTheOrderTheHostDirectoryGivesThem) {
  dir.MakeDir("many");
  for (int i = 0; i < 60; ++i)
    dir.WriteFile("many/f" + std::to_string(i * 7919 % 1000) + ".dat", "");
  std::vector<std::string> host;
  DIR* d = opendir((dir / "many").c_str());
  ASSERT_NE(d, nullptr);
  while (const dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
      host.push_back(UpperAscii(e->d_name));
  }
  closedir(d);
  std::vector<std::string> listed;
  for (const Listed& e : List("C:\\MANY\\*.DAT", 0)) listed.push_back(e.name);
  EXPECT_EQ(listed, host);
}

TEST_F(DosDirectories, PatternsMatchWithoutRegardToCase) {
  for (const char* name : {"ANIMALS.SDR", "birds.sdr", "Fish.Sdr", "animals.shp", "SDR"})
    dir.WriteFile(name, "");
  EXPECT_EQ(Names(List("*.sdr", 0)),
            (std::set<std::string>{"ANIMALS.SDR", "BIRDS.SDR", "FISH.SDR"}));
  EXPECT_EQ(Names(List("c:\\b*.SDR", 0)), std::set<std::string>{"BIRDS.SDR"});
}

TEST_F(DosDirectories, SearchErrorsAreDosErrorNumbers) {
  dir.WriteFile("plain.txt", "");
  struct Case {
    const char* pattern;
    int error;
  };
  const Case cases[] = {
      {"C:\\NOSUCH\\*.*", 3},     // a directory that does not exist
      {"C:\\PLAIN.TXT\\*.*", 3},  // a file is no directory
      {"Q:\\*.*", 3},             // a drive that is not mapped
      {"C:\\*.XYZ", 18},          // nothing matches
      {"C:\\", 18},               // no pattern at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    SearchRec rec;
    FindFirstEntry(c.pattern, attr::AnyFile, rec);
    EXPECT_EQ(DosError(), c.error);
  }
  int end = 0;
  EXPECT_EQ(List("C:\\*.TXT", 0, &end).size(), 1u);
  EXPECT_EQ(end, 18);
  SearchRec fresh;
  FindNextEntry(fresh);
  EXPECT_EQ(DosError(), 18);
}

using testing_support::LocalTime;

TEST_F(DosDirectories, ModificationTimesArePackedInLocalTimeAndClamped) {
  struct Case {
    std::time_t mtime;
    DosDateTime want;
  };
  const Case cases[] = {
      {LocalTime(1994, 3, 7, 14, 5, 21), {1994, 3, 7, 14, 5, 20}},  // seconds in steps of 2
      {LocalTime(2026, 12, 31, 23, 59, 59), {2026, 12, 31, 23, 59, 58}},
      {LocalTime(1980, 1, 1, 0, 0, 0), {1980, 1, 1, 0, 0, 0}},
      {LocalTime(1975, 6, 1, 12, 0, 0), {1980, 1, 1, 0, 0, 0}},
      {LocalTime(2150, 6, 1, 12, 0, 0), {2107, 12, 31, 23, 59, 58}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.want.year) + "-" + std::to_string(c.want.month));
    dir.WriteFile("dated.txt", "");
    const timespec times[2] = {{c.mtime, 0}, {c.mtime, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "dated.txt").c_str(), times, 0), 0);
    const auto entries = List("C:\\DATED.TXT", 0);
    ASSERT_EQ(entries.size(), 1u);
    const DosDateTime got = SplitDosTime(entries[0].time);
    EXPECT_EQ(got.year, c.want.year);
    EXPECT_EQ(got.month, c.want.month);
    EXPECT_EQ(got.day, c.want.day);
    EXPECT_EQ(got.hour, c.want.hour);
    EXPECT_EQ(got.minute, c.want.minute);
    EXPECT_EQ(got.second, c.want.second);
  }
}

TEST_F(DosDirectories, SizesBeyondWhatDosCountsAreClamped) {
  const int fd = open((dir / "huge.bin").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, off_t{3} << 30), 0);  // sparse: nothing is written
  close(fd);
  const auto entries = List("HUGE.BIN", 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].size, 2147483647u);
}

TEST(DosTime, SplitDosTimeReadsTheBitFields) {
  // 7 March 1994 14:05:20: date (14 << 9 | 3 << 5 | 7), time (14 << 11 | 5 << 5 | 10)
  const std::uint32_t packed = (14u << 9 | 3u << 5 | 7u) << 16 | (14u << 11 | 5u << 5 | 10u);
  const DosDateTime d = SplitDosTime(packed);
  EXPECT_EQ(d.year, 1994);
  EXPECT_EQ(d.month, 3);
  EXPECT_EQ(d.day, 7);
  EXPECT_EQ(d.hour, 14);
  EXPECT_EQ(d.minute, 5);
  EXPECT_EQ(d.second, 20);
  EXPECT_EQ(SplitDosTime(0xFFFFFFFFu).year, 2107);
  EXPECT_EQ(SplitDosTime(0xFFFFFFFFu).second, 62);  // as the field says, however odd
}

TEST(DosTime, APackerOfManyTimesPacksEachAsAloneInAnyOrder) {
  // Times of a few minutes (some 8 minutes apart, which share a slot of
  // the packer), a day apart, and outside the years DOS dates, in a
  // scrambled order and again.
  std::vector<std::time_t> times;
  const std::time_t base = LocalTime(2026, 3, 7, 14, 5, 0);
  for (const int minute : {0, 1, 2, 8, 9, 16, 24 * 60})
    for (const int second : {0, 1, 30, 59}) times.push_back(base + minute * 60 + second);
  times.push_back(LocalTime(1975, 6, 1, 12, 0, 0));
  times.push_back(LocalTime(2150, 6, 1, 12, 0, 1));
  std::mt19937 random(25);
  DosTimePacker packer;
  for (int round = 0; round < 3; ++round) {
    std::shuffle(times.begin(), times.end(), random);
    for (const std::time_t t : times) EXPECT_EQ(packer.Pack(t), PackDosTime(t)) << t;
  }
}

TEST_F(DosDirectories, CurrentDirectoryOfEachDrive) {
  testing_support::TempDir other;
  Start(WithDrives({{'c', dir.path()}, {'D', other.path()}}));
  EXPECT_EQ(GetCurrentDir(0), "C:\\");
  EXPECT_EQ(DosError(), 0);
  EXPECT_EQ(GetCurrentDir(3), "C:\\");
  EXPECT_EQ(GetCurrentDir(4), "D:\\");
  EXPECT_EQ(GetCurrentDir(5), "");
  EXPECT_EQ(DosError(), 15);
  EXPECT_EQ(GetCurrentDir(1), "");
  EXPECT_EQ(DosError(), 15);

  // A relative pattern is taken in the drive's current directory.
  dir.MakeDir("labels");
  dir.WriteFile("labels/home.add", "");
  State().dos.currentDirs['C'] = "LABELS";
  EXPECT_EQ(GetCurrentDir(0), "C:\\LABELS");
  EXPECT_EQ(Names(List("*.ADD", 0)), std::set<std::string>{"HOME.ADD"});
  EXPECT_EQ(Names(List("C:*.ADD", 0)), std::set<std::string>{"HOME.ADD"});
}

TEST_F(DosDirectories, EveryListedNameOpensItsOwnFile) {
  // Case twins, a long name, a non-ASCII name: each listed name, typed in
  // any case, opens the file it was listed for.
  const std::map<std::string, std::string> hostFiles = {
      {"Readme.txt", "first twin"},
      {"README.TXT", "second twin"},
      {"My Picture Library.sdr", "long"},
      {"caf\xc3\xa9.add", "accent"},
  };
  for (const auto& [name, content] : hostFiles) dir.WriteFile(name, content);
  const auto listed = List("*.*", 0);
  std::set<std::string> contents;
  for (const Listed& e : listed) {
    if (e.name == "LPT1.PRN") continue;
    SCOPED_TRACE(e.name);
    DosFile f;
    std::string lower = e.name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    AssignFile(f, "c:\\" + lower);
    OpenFileForReading(f, 1);
    ASSERT_EQ(LastIoError(), 0);
    std::string text(static_cast<std::size_t>(FileRecordCount(f)), '\0');
    for (char& c : text) ReadRecord(f, &c);
    CloseFile(f);
    contents.insert(text);
  }
  EXPECT_EQ(contents, (std::set<std::string>{"first twin", "second twin", "long", "accent"}));
  EXPECT_TRUE(Names(listed).contains("MYPICT~1.SDR"));
}

// The whole content of a DOS file, read a byte per record.
std::string ReadDosFile(const std::string& dosName) {
  DosFile f;
  AssignFile(f, dosName);
  OpenFileForReading(f, 1);
  if (LastIoError() != 0) return "(cannot open)";
  std::string text(static_cast<std::size_t>(FileRecordCount(f)), '\0');
  for (char& c : text) ReadRecord(f, &c);
  CloseFile(f);
  return text;
}

TEST_F(DosDirectories, AFileNamedExactlyAsDosNamesItKeepsThatName) {
  // Made one after the other with a listing between, and then listed
  // together in whatever order the directory gives: CASE.SDR is always the
  // file of that name, its lower-case twin the alias.
  dir.WriteFile("case.sdr", "lower");
  EXPECT_EQ(Names(List("*.SDR", 0)), std::set<std::string>{"CASE.SDR"});
  EXPECT_EQ(ReadDosFile("C:\\CASE.SDR"), "lower");
  dir.WriteFile("CASE.SDR", "upper");
  EXPECT_EQ(Names(List("*.SDR", 0)), (std::set<std::string>{"CASE.SDR", "CASE~1.SDR"}));
  EXPECT_EQ(ReadDosFile("C:\\case.sdr"), "upper");
  EXPECT_EQ(ReadDosFile("C:\\CASE~1.SDR"), "lower");
}

TEST_F(DosDirectories, APassOfASharedReadKeepsItsNamesWhenTheFolderIsReadAgain) {
  // The passes of one listing share a read, whose names its name table
  // shares too. Between them the folder changes and a name is looked up,
  // which reads it again into a new table: the second pass still lists
  // and reads the entries of the first read, by their names then.
  dir.WriteFile("Picture Library one.sdr", "one");
  dir.WriteFile("Picture Library two.sdr", "two");
  dir.WriteFile("plain.sdr", "plain");
  const SharedDirectoryRead oneRead;
  // A pass of plain directories makes no status call for these files.
  SearchRec rec;
  FindFirstEntry("*.*", attr::Directory, rec, SearchFor::PlainDirectories);
  EXPECT_EQ(DosError(), 18);
  dir.WriteFile("Picture Library three.sdr", "three");
  EXPECT_EQ(ReadDosFile("C:\\PICTUR~3.SDR"), "three");
  const std::vector<Listed> second = List("*.SDR", 0);
  EXPECT_EQ(Names(second), (std::set<std::string>{"PICTUR~1.SDR", "PICTUR~2.SDR", "PLAIN.SDR"}));
  for (const Listed& e : second) EXPECT_NE(e.size, 0U) << e.name;
}

}  // namespace
}  // namespace platform
