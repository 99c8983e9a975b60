// Directories the program did not make: 70,000 entries, names that are not
// UTF-8, symbolic-link loops, and a folder removed while it is searched.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/directories.h"
#include "platform/headless_backend.h"
#include "platform/text.h"
#include "program_session.h"

namespace reliability {
namespace {

namespace fs = std::filesystem;

// A failed ASSERT here returns from this helper alone, not from the calling test, so a caller that
// needs the file has to check for it afterwards.
void Touch(const std::string& path) {
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  ::close(fd);
}

// Host names of dir in the order the directory returns them.
std::vector<std::string> NativeOrder(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  // readdir may reuse its entry on the next call, so the name is copied into a string first.
  // Nothing is sorted, because callers compare against the directory's own order.
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  return names;
}

TEST(HostileDirectories, SeventyThousandEntriesListTheFirst65535AndStayUsable) {
  Program program({"--quiet"});
  for (int i = 0; i < 70000; ++i) {
    // "F%05d.SDR" gives 10 characters plus the terminator for 0 to 69999, so 16 bytes hold it and
    // each name fits DOS's 8.3 form.
    char name[16];
    std::snprintf(name, sizeof name, "F%05d.SDR", i);
    Touch(program.dir / name);
  }
  // The root of a drive has no "..": the listing is the files alone, in native order.
  const std::vector<std::string> order = NativeOrder(program.dir.path());
  // Catches a Touch that failed, and guarantees that order[65534] below exists.
  ASSERT_EQ(order.size(), 70000u);
  program.Start();
  ASSERT_TRUE(program.ToForm());
  ptyharness::PtySession& pty = program.pty;
  pty.Type(seq::F2);
  ASSERT_TRUE(pty.WaitForText(order.front().substr(0, 6), 30000)) << pty.Screen();
  pty.Type(seq::End);
  pty.Type(seq::Enter);
  // Index 65534 is the 65535th name. End must land on it, which leaves the last 4,465 of the
  // 70,000 files out of the list.
  const std::string last = "C:\\" + order[65534];
  EXPECT_TRUE(pty.WaitFor([&] { return pty.Row(8).find(last) != std::string::npos; }, 10000))
      << "expected " << last << " in the library field:\n"
      << pty.Screen();
  const auto status = program.Quit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code, 0);
}

TEST(HostileDirectories, NamesThatAreNotUtf8AreListedAndOpenUnderTheirAliases) {
  Program program({"--quiet"});
  // In UTF-8 the byte E9 opens a three-byte sequence, so the '.' after it makes the name invalid.
  program.dir.WriteFile("caf\xe9.add", AddressRecord("LATIN ONE", "", ""));
  // FF occurs nowhere in valid UTF-8, and ESC [2J is the clear-screen sequence, which would wipe
  // the display if the name were sent raw.
  program.dir.WriteFile("\xff\x1b[2J.sdr", "NOT UTF-8       ");
  program.Start();
  ASSERT_TRUE(program.ToForm());
  ptyharness::PtySession& pty = program.pty;
  // Marks where the browsing output starts, so the byte checks at the end cover both pickers and
  // the listing but not the start-up screens.
  const std::size_t before = pty.Output().size();
  pty.Type(seq::F6);
  ASSERT_TRUE(pty.WaitForText("~1")) << pty.Screen();
  pty.Type(seq::Enter);
  EXPECT_TRUE(pty.WaitFor([&] { return pty.Row(14).find("LATIN ONE") != std::string::npos; }))
      << pty.Screen();

  pty.Type(seq::F2);
  ASSERT_TRUE(pty.WaitForText("~1.SDR")) << pty.Screen();
  pty.Type(seq::Enter);
  EXPECT_TRUE(pty.WaitFor([&] { return pty.Row(8).find("~1.SDR") != std::string::npos; }))
      << pty.Screen();
  pty.Type(seq::F4);
  EXPECT_TRUE(pty.WaitForText("NOT UTF-8")) << "the alias does not open the file:\n"
                                            << pty.Screen();
  pty.Type(" ");
  const std::string sent = pty.Output().substr(before);
  EXPECT_EQ(sent.find('\xff'), std::string::npos) << "a byte of a host name reached the terminal";
  // The ".sdr" is part of the search because a clear-screen sequence alone could be the program's
  // own drawing.
  EXPECT_EQ(sent.find("\x1b[2J.sdr"), std::string::npos);
  const auto status = program.Quit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code, 0);
}

TEST(HostileDirectories, LinkLoopsAreSkippedAndALinkToItselfBrowses) {
  Program program({"--quiet"});
  testing_support::TempDir& dir = program.dir;
  WriteLibrary(dir, "ART", 1);
  // LOOP.SDR points to itself, while A.SDR and B.SDR point to each other, so none of the three
  // resolves to a file.
  fs::create_symlink("LOOP.SDR", dir / "LOOP.SDR");
  fs::create_symlink("B.SDR", dir / "A.SDR");
  fs::create_symlink("A.SDR", dir / "B.SDR");
  // "." is relative to the link's own folder, so SELF shows the same entries again at each level
  // down.
  fs::create_directory_symlink(".", dir / "SELF");
  program.Start();
  ASSERT_TRUE(program.ToForm());
  ptyharness::PtySession& pty = program.pty;
  pty.Type(seq::F2);
  ASSERT_TRUE(pty.WaitForText("ART")) << pty.Screen();
  // ART may appear before the rest of the list is drawn; a check for absent names needs the
  // finished screen.
  pty.Pump(200);
  // The picker pads the name to eight columns before the extension, so "A       SDR" cannot match
  // ART.
  for (const char* skipped : {"LOOP", "A       SDR", "B       SDR"}) {
    EXPECT_EQ(pty.Screen().find(skipped), std::string::npos) << skipped << " listed:\n"
                                                             << pty.Screen();
  }
  ASSERT_NE(pty.Screen().find("SELF"), std::string::npos) << pty.Screen();
  // Directories come first: SELF at the root, ".." then SELF below it.
  pty.Type(seq::Enter);
  // The Enter above opened C:\SELF; two rounds of Down past ".." and Enter reach
  // C:\SELF\SELF\SELF. There, two Downs pass ".." and SELF to stop on ART.SDR.
  for (int depth = 1; depth < 3; ++depth) {
    pty.Pump(200);
    pty.Type(seq::Down);
    pty.Type(seq::Enter);
  }
  pty.Pump(200);
  pty.Type(seq::Down);
  pty.Type(seq::Down);
  pty.Type(seq::Enter);
  EXPECT_TRUE(pty.WaitFor([&] {
    return pty.Row(8).find("C:\\SELF\\SELF\\SELF\\ART.SDR") != std::string::npos;
  })) << pty.Screen();
  const auto status = program.Quit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code, 0);
}

TEST(HostileDirectories, FolderRemovedWhileSearchedEndsTheSearch) {
  testing_support::TempDir dir;
  dir.MakeDir("GONE");
  std::set<std::string> made;
  for (int i = 0; i < 200; ++i) {
    const std::string name = platform::Concat("N", std::to_string(i), ".TXT");
    dir.WriteFile("GONE/" + name, "x");
    made.insert(name);
  }
  platform::Settings settings;
  settings.drives = {{'C', dir.path()}};
  settings.startDir = dir.path();
  settings.printer = "/dev/null";
  platform::HeadlessSession session(settings);

  platform::SearchRec rec;
  platform::FindFirstEntry("C:\\GONE\\*.*", platform::attr::AnyFile, rec);
  ASSERT_EQ(platform::DosError(), 0);
  // The search is already open with its first entry in rec, so the loop below continues it over a
  // folder that no longer exists.
  fs::remove_all(dir / "GONE");
  int found = 1;
  // Entries may still come after the removal, but just names that were there. The limit of 1000
  // turns an endless search into a failure instead of a hang.
  for (; platform::DosError() == 0 && found <= 1000; ++found) {
    EXPECT_TRUE(rec.Name == "." || rec.Name == ".." || made.contains(rec.Name)) << rec.Name;
    platform::FindNextEntry(rec);
  }
  // 18 is the DOS code for no more files, the normal end of a search.
  EXPECT_EQ(platform::DosError(), 18);
  // At most 202 entries exist: 200 files, "." and "..". found starts at 1 and also counts the call
  // that fails, so a full listing ends at 203.
  EXPECT_LE(found, 203);
  // The search after it finds nothing there and says so.
  platform::FindFirstEntry("C:\\GONE\\*.*", platform::attr::AnyFile, rec);
  // 3 is the DOS code for path not found: a new search fails on the missing folder itself, unlike
  // the one that was under way.
  EXPECT_EQ(platform::DosError(), 3);
}

}  // namespace
}  // namespace reliability
