// Files of fixed-size records over real temporary directories: records,
// DOS error numbers, refused kinds of entry and the atomic replacement.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "platform/dos/files.h"
#include "platform/state.h"
#include "support/dos_fixture.h"

namespace platform {
namespace {

class DosFiles : public testing_support::DosFixture {
 protected:
  // Names in the directory, the printer file left out.
  std::set<std::string> HostNames() const {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      if (e.path().filename() != "LPT1.PRN") out.insert(e.path().filename().string());
    return out;
  }

  // Writes only whole records: 12 bytes in records of 4 are written at 0, 4 and 8, and a shorter
  // rest would be dropped. Errors are not fetched here, so the caller's LastIoError() gets the
  // first one of the create, the writes and the close.
  void WriteRecords(std::string_view name, std::size_t size, std::string_view bytes) {
    DosFile f;
    AssignFile(f, name);
    CreateFile(f, size);
    for (std::size_t at = 0; at + size <= bytes.size(); at += size)
      WriteRecord(f, bytes.data() + at);
    // The new content takes its name only at the close, so callers may look at the host file right
    // after this helper.
    CloseFile(f);
  }
};

TEST_F(DosFiles, RecordsAreWrittenReadAndSoughtByIndex) {
  WriteRecords("C:\\DATA.BIN", 4, "AAAABBBBCCCC");
  ASSERT_EQ(LastIoError(), 0);
  EXPECT_EQ(dir.ReadFile("DATA.BIN"), "AAAABBBBCCCC");
  {
    // A partial record at the end is not counted, and reading it is error 100.
    std::filesystem::resize_file(dir / "DATA.BIN", 14);
    DosFile f;
    AssignFile(f, "data.bin");
    OpenFile(f, 4);
    ASSERT_EQ(LastIoError(), 0);
    // 14 bytes hold 3 whole records of 4, with 2 bytes over.
    EXPECT_EQ(FileRecordCount(f), 3);
    char rec[4];
    SeekRecord(f, 2);
    ReadRecord(f, rec);
    EXPECT_EQ(std::string(rec, 4), "CCCC");
    // The position is now byte 12 of 14. The 2 spare bytes keep this from being the end, though no
    // whole record is left; the failed read below uses them up.
    EXPECT_FALSE(AtEndOfFile(f));
    ReadRecord(f, rec);
    EXPECT_EQ(LastIoError(), ioerror::DiskReadError);
    EXPECT_TRUE(AtEndOfFile(f));
    // Opened for reading and writing, a record is changed in place.
    SeekRecord(f, 0);
    WriteRecord(f, "ZZZZ");
    // Record 7 would start at byte 28 of a 14-byte file.
    SeekRecord(f, 7);  // past the end: only the read fails
    EXPECT_EQ(LastIoError(), 0);
    ReadRecord(f, rec);
    EXPECT_EQ(LastIoError(), ioerror::DiskReadError);
    CloseFile(f);
  }
  // Record 1 must still be BBBB, which shows that the write at record 0 changed its own 4 bytes
  // and no more.
  EXPECT_EQ(dir.ReadFile("DATA.BIN").substr(0, 8), "ZZZZBBBB");
}

TEST_F(DosFiles, OpeningGivesTheDosErrorNumbers) {
  dir.WriteFile("plain.txt", "x");
  dir.WriteFile("locked.txt", "x");
  chmod((dir / "locked.txt").c_str(), 0444);
  dir.MakeDir("sub");
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
  ASSERT_EQ(symlink("nowhere", (dir / "dangling").c_str()), 0);
  // The longest DOS path, 80 characters, names its file; one more character
  // is refused rather than cut to a name that may be another file's.
  std::string deep = "C:\\", host;
  // Builds the DOS path and its host twin side by side: 3 characters for the drive, 7 times 9,
  // then 6, make 72, and the 8 of FILE.ADD bring it to 80.
  for (int i = 0; i < 7; ++i) deep += "ABCDEFGH\\", host += "ABCDEFGH/";
  deep += "ABCDE\\", host += "ABCDE/";
  std::filesystem::create_directories(std::filesystem::path(dir.path()) / host);
  dir.WriteFile(host + "FILE.ADD", "x");
  // A decoy: a path cut one character short would open this file, and its content y tells it from
  // the x of FILE.ADD.
  dir.WriteFile(host + "FILE.AD", "y");
  const std::string at80 = deep + "FILE.ADD", at81 = deep + "FILE.ADDX";
  ASSERT_EQ(at80.size(), 80u);
  struct Case {
    std::string name;
    int readWrite;  // OpenFile
    int readOnly;   // OpenFileForReading
  };
  const Case cases[] = {
      {"PLAIN.TXT", 0, 0},
      {"MISSING.TXT", 2, 2},
      {"C:\\NODIR\\PLAIN.TXT", 3, 3},
      {"C:\\PLAIN.TXT\\X", 3, 3},
      {"LOCKED.TXT", 5, 0},  // read-only: only an open for reading succeeds
      {"SUB", 5, 5},
      {"C:\\", 5, 5},
      {"PIPE", 5, 5},  // a fifo with no writer: refused at once, never waited on
      {"DANGLING", 2, 2},
      {"BAD*NAME.TXT", 3, 3},
      {"Q:\\PLAIN.TXT", 15, 15},
      {at80, 0, 0},
      {at81, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DosFile f;
    AssignFile(f, c.name);
    OpenFile(f, 1);
    EXPECT_EQ(LastIoError(), c.readWrite);
    // The open flag has to agree with the error number, so a refused open leaves the file closed.
    EXPECT_EQ(f.isOpen, c.readWrite == 0);
    CloseFile(f);
    // After a refused open the close itself raises error 103. Fetching it here clears it, or the
    // check of the second open would see it instead of its own result.
    LastIoError();
    OpenFileForReading(f, 1);
    EXPECT_EQ(LastIoError(), c.readOnly);
    EXPECT_EQ(f.isOpen, c.readOnly == 0);
  }
  DosFile longest;
  AssignFile(longest, at80);
  OpenFileForReading(longest, 1);
  char byte = 0;
  ReadRecord(longest, &byte);
  EXPECT_EQ(byte, 'x');  // FILE.ADD itself, not FILE.AD
  EXPECT_EQ(LastIoError(), 0);
}

TEST_F(DosFiles, EveryOperationOnAFileThatIsNotOpenIsError103) {
  DosFile f;
  // Assigning a name does not open the file, so f stays closed for the whole test.
  AssignFile(f, "X.TXT");
  char rec = 0;
  const std::function<void()> ops[] = {
      [&] { ReadRecord(f, &rec); }, [&] { WriteRecord(f, &rec); }, [&] { SeekRecord(f, 0); },
      [&] { AtEndOfFile(f); },      [&] { FileRecordCount(f); },   [&] { CloseFile(f); },
  };
  for (std::size_t i = 0; i < std::size(ops); ++i) {
    SCOPED_TRACE("operation " + std::to_string(i));
    ops[i]();
    // Fetching also clears the error, so each operation has to raise 103 by itself and cannot pass
    // on the one before it.
    EXPECT_EQ(LastIoError(), ioerror::FileNotOpen);
  }
}

TEST_F(DosFiles, TheFirstErrorIsKeptUntilFetched) {
  DosFile f;
  AssignFile(f, "MISSING.TXT");
  OpenFile(f, 1);
  CloseFile(f);  // 103, but 2 came first
  EXPECT_EQ(LastIoError(), ioerror::FileNotFound);
  // The first fetch cleared the error, and the later 103 was dropped rather than queued behind it.
  EXPECT_EQ(LastIoError(), 0);
}

TEST_F(DosFiles, AFileOpenedForReadingRefusesWrites) {
  dir.WriteFile("ro.txt", "abc");
  DosFile f;
  AssignFile(f, "RO.TXT");
  OpenFileForReading(f, 1);
  WriteRecord(f, "z");
  EXPECT_EQ(LastIoError(), ioerror::AccessDenied);
  CloseFile(f);
  EXPECT_EQ(dir.ReadFile("ro.txt"), "abc");
}

TEST_F(DosFiles, CreateReplacesTheFileOfThatNameUnderItsOwnHostName) {
  dir.WriteFile("home.ADD", "old content");
  // The name differs from the host's in case only, so it must find home.ADD and keep that spelling
  // instead of adding a second file.
  WriteRecords("HOME.add", 3, "new");
  EXPECT_EQ(LastIoError(), 0);
  EXPECT_EQ(HostNames(), std::set<std::string>{"home.ADD"});
  // Exactly 3 bytes: nothing of the 11 old ones may remain behind the new record.
  EXPECT_EQ(dir.ReadFile("home.ADD"), "new");
  // A new file takes the name as given, cut to 8.3.
  WriteRecords("Work.Add", 1, "w");
  // The base is cut to 8 characters and the extension to 3, with their case kept: VeryLong and
  // Add.
  WriteRecords("VeryLongName.Address", 1, "v");
  EXPECT_EQ(HostNames(), (std::set<std::string>{"home.ADD", "Work.Add", "VeryLong.Add"}));
}

TEST_F(DosFiles, ReplacingThroughALinkKeepsTheLink) {
  dir.WriteFile("v1.add", "version 1");
  ASSERT_EQ(symlink("v1.add", (dir / "current.add").c_str()), 0);
  WriteRecords("CURRENT.ADD", 9, "version 2");
  EXPECT_EQ(LastIoError(), 0);
  // The new content has to land in the link's target. Putting a new file in the place of the link
  // itself would leave v1.add at version 1.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "current.add"));
  EXPECT_EQ(dir.ReadFile("v1.add"), "version 2");
}

TEST_F(DosFiles, ANameDosRefusesCreatesNothing) {
  // Each name fails for a different reason: a forbidden character, a blank, a second dot, a
  // missing directory and a wildcard. All give the same error.
  for (const char* name : {"BAD|NAME.ADD", "A B.ADD", "X.Y.Z", "C:\\NODIR\\NEW.ADD", "WHAT?.ADD"}) {
    SCOPED_TRACE(name);
    DosFile f;
    AssignFile(f, name);
    CreateFile(f, 1);
    EXPECT_EQ(LastIoError(), ioerror::PathNotFound);
    EXPECT_FALSE(f.isOpen);
  }
  // Covers temporary files as well as files under a shortened or altered name.
  EXPECT_TRUE(HostNames().empty());
}

TEST_F(DosFiles, AReadOnlyFileIsNotReplaced) {
  dir.WriteFile("keep.add", "kept");
  chmod((dir / "keep.add").c_str(), 0444);
  DosFile f;
  AssignFile(f, "KEEP.ADD");
  CreateFile(f, 1);
  // The refusal comes from the create, before a record is written, so a caller learns of it early.
  EXPECT_EQ(LastIoError(), ioerror::AccessDenied);
  EXPECT_EQ(dir.ReadFile("keep.add"), "kept");
}

TEST_F(DosFiles, AFailedReplacementLeavesTheOldFileByteForByte) {
  // The length is given because the text holds a zero byte; without it the string would end at OLD
  // and the comparison would miss the rest.
  const std::string old = std::string("OLD\0RECORD", 10);
  dir.WriteFile("home.add", old);
  // The first record of 4 bytes fits within the 5 allowed, and the second would need 8.
  State().dos.failWritesAfter = 5;  // the second record is cut short
  DosFile f;
  AssignFile(f, "HOME.ADD");
  CreateFile(f, 4);
  WriteRecord(f, "NEW1");
  EXPECT_EQ(LastIoError(), 0);
  EXPECT_EQ(dir.ReadFile("home.add"), old) << "the old file stays until the close";
  WriteRecord(f, "NEW2");
  EXPECT_EQ(LastIoError(), ioerror::DiskWriteError);
  // Closing after a failed write must drop the new content, not put the part that was written in
  // place of the old file.
  CloseFile(f);
  EXPECT_EQ(dir.ReadFile("home.add"), old);
  EXPECT_EQ(HostNames(), std::set<std::string>{"home.add"}) << "no temporary file is left";
}

TEST_F(DosFiles, AReplacementThatIsNeverClosedIsAbandoned) {
  dir.WriteFile("a.add", "old a");
  dir.WriteFile("b.add", "old b");
  {
    // The inner block ends the life of f while the session still runs; g below tests the opposite
    // order, where the session ends first.
    DosFile f;
    AssignFile(f, "A.ADD");
    CreateFile(f, 3);
    WriteRecord(f, "new");
  }  // destroyed open
  DosFile g;
  AssignFile(g, "B.ADD");
  CreateFile(g, 3);
  WriteRecord(g, "new");
  session.reset();  // the program ends with g open
  // g outlives the session, so ending the session has to close it and discard its replacement
  // without waiting for its destructor.
  EXPECT_FALSE(g.isOpen);
  EXPECT_EQ(dir.ReadFile("a.add"), "old a");
  EXPECT_EQ(dir.ReadFile("b.add"), "old b");
  EXPECT_EQ(HostNames(), (std::set<std::string>{"a.add", "b.add"}));
}

TEST_F(DosFiles, AnUnnamedFileReadsAsEmpty) {
  DosFile f;
  AssignFile(f, "");
  // An empty name opens without an error and acts as a file of no records, so the first read fails
  // as it does at any end of file.
  OpenFile(f, 16);
  EXPECT_EQ(LastIoError(), 0);
  EXPECT_TRUE(AtEndOfFile(f));
  EXPECT_EQ(FileRecordCount(f), 0);
  char rec[16];
  ReadRecord(f, rec);
  EXPECT_EQ(LastIoError(), ioerror::DiskReadError);
  CloseFile(f);
  // Creating is different: with no name there is nothing to replace or make, and the call gives an
  // error where the open gave none.
  CreateFile(f, 16);
  EXPECT_EQ(LastIoError(), ioerror::FileNotFound);
}

}  // namespace
}  // namespace platform
