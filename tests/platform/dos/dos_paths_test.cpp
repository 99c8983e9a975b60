// DOS paths stay inside their drive's directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/dos/directories.h"
#include "platform/dos/files.h"
#include "platform/state.h"
#include "support/dos_fixture.h"

namespace platform {
namespace {

class DosPaths : public testing_support::DosFixture {
 protected:
  // Drive C: is dir/drive; dir itself, outside it, holds a file that no
  // DOS path may reach.
  std::string root;
  // The host names mix capitals and small letters while the tests ask in DOS capitals, so a lookup
  // that minded case would fail.
  void SetUp() override {
    dir.MakeDir("drive/Labels/Old");
    dir.WriteFile("drive/Labels/home.add", "home");
    dir.WriteFile("SECRET", "outside");
    root = dir / "drive";
    Start(WithDrives({{'C', root}}));
  }
};

// A ".." at the root stays at the root. From LABELS\OLD, "C:..\X" climbs one level to Labels,
// while four ".." steps run out after two and end at root/X. Parts that exist take the host's
// spelling and missing ones keep the caller's. An empty result means the name has no host path.
TEST_F(DosPaths, ResolutionNeverLeavesTheDrive) {
  State().dos.currentDirs['C'] = "LABELS\\OLD";
  struct Case {
    const char* dos;
    std::string host;
  };
  const Case cases[] = {
      {"C:\\..\\..\\ETC\\PASSWD", root + "/ETC/PASSWD"},
      {"C:..\\X", root + "/Labels/X"},
      {"C:..\\..\\..\\..\\X", root + "/X"},
      {"..\\..\\..\\SECRET", root + "/SECRET"},
      {"C:\\LABELS\\..\\..\\SECRET", root + "/SECRET"},
      {"/etc/passwd", root + "/etc/passwd"},
      {"c:/labels/./HOME.ADD", root + "/Labels/home.add"},
      {"C:\\", root},
      {"C:", root + "/Labels/Old"},
      {"Q:\\X", ""},       // a drive that is not mapped
      {"C:\\A*B\\X", ""},  // not a DOS name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    EXPECT_EQ(ResolveDosPath(c.dos), c.host);
  }
}

TEST_F(DosPaths, AFileOutsideTheDriveCannotBeOpened) {
  for (const char* name : {"C:\\..\\SECRET", "..\\SECRET", "C:..\\..\\SECRET", "\\..\\SECRET"}) {
    SCOPED_TRACE(name);
    DosFile f;
    AssignFile(f, name);
    // The climb ends at drive/SECRET, which does not exist yet, so the error is a missing file.
    OpenFileForReading(f, 1);
    EXPECT_EQ(LastIoError(), ioerror::FileNotFound);
    EXPECT_FALSE(f.isOpen);
  }
  // Creating there writes inside the drive, never over the outside file.
  DosFile f;
  AssignFile(f, "C:\\..\\SECRET");
  CreateFile(f, 1);
  // With a record size of 1 this stores one byte, without the literal's closing null.
  WriteRecord(f, "x");
  CloseFile(f);
  EXPECT_EQ(LastIoError(), 0);
  EXPECT_EQ(dir.ReadFile("SECRET"), "outside");
  EXPECT_EQ(dir.ReadFile("drive/SECRET"), "x");
}

TEST_F(DosPaths, LinksMadeInsideTheDriveAreFollowed) {
  // What keeps a path inside is the handling of "..", not a check of where the host file really
  // lies, so a link may lead out.
  ASSERT_EQ(symlink((dir / "SECRET").c_str(), (root + "/shared.txt").c_str()), 0);
  DosFile f;
  AssignFile(f, "C:\\SHARED.TXT");
  OpenFileForReading(f, 7);
  ASSERT_EQ(LastIoError(), 0);
  // Seven bytes match the record size and leave no room for a null, hence the explicit length
  // below.
  char text[7];
  ReadRecord(f, text);
  CloseFile(f);
  EXPECT_EQ(std::string(text, 7), "outside");
}

TEST_F(DosPaths, AFileMadeWithinOneTimeStampOfAListingIsFound) {
  SearchRec rec;
  FindFirstEntry("C:\\LABELS\\*.*", attr::AnyFile, rec);
  ASSERT_EQ(DosError(), 0);
  // Taken before the new file is written, because adding an entry changes the directory's
  // modification time.
  struct stat before {};
  ASSERT_EQ(stat((root + "/Labels").c_str(), &before), 0);
  dir.WriteFile("drive/Labels/late.add", "late");
  // As on a file system whose clock did not move on between the two.
  const timespec times[2] = {before.st_atim, before.st_mtim};
  // With the old times back, a lookup that trusted an unchanged time stamp would use the earlier
  // listing and miss late.add.
  ASSERT_EQ(utimensat(AT_FDCWD, (root + "/Labels").c_str(), times, 0), 0);
  DosFile f;
  AssignFile(f, "C:\\LABELS\\LATE.ADD");
  OpenFileForReading(f, 4);
  EXPECT_EQ(LastIoError(), 0);
}

// File calls report the missing drive through LastIoError, searches through DosError.
TEST_F(DosPaths, ADriveThatIsNotMappedDoesNotExist) {
  DosFile f;
  AssignFile(f, "D:\\HOME.ADD");
  OpenFile(f, 1);
  EXPECT_EQ(LastIoError(), ioerror::InvalidDrive);
  CreateFile(f, 1);
  EXPECT_EQ(LastIoError(), ioerror::InvalidDrive);
  SearchRec rec;
  FindFirstEntry("D:\\*.*", attr::AnyFile, rec);
  EXPECT_EQ(DosError(), 3);
}

}  // namespace
}  // namespace platform
