// Edits of a Print Master library: the edited library described as the old
// pictures' names and records in their new order, with at most one name and
// one record given by the edit, streamed into new files beside the old ones
// and put in place whole or not at all.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "printing/library/library_files.h"
#include "printing/library/library_guard.h"
#include "printing/library/picture_import.h"
#include "printing/library/picture_library.h"

namespace printing {

// What a library's records carry besides the dots: bytes 0 to 3 and byte 576.
struct RecordMarks {
  std::array<std::uint8_t, 4> head = PictureRecordHeader;
  std::uint8_t tail = 0;
  friend bool operator==(const RecordMarks&, const RecordMarks&) = default;
};

// Those of the library's first good record, so that a new record looks like
// the others; the usual ones for a library without a good record.
RecordMarks LibraryMarks(const Library& library);
RecordMarks LibraryMarks(const LibraryFiles& library);

PictureBytes MakeRecord(const RecordMarks& marks, const DotRows& dots);

// Whether the two files agree: as many names as records, the index and the
// picture file each ending where a name or a record ends.
bool FilesAgree(const Library& library);

// Where one picture of the edited library takes its name and its record
// from: the old library's picture of that number (counted from 0), the
// edit's own (Given), or nowhere (None; a gap in a library whose files
// disagree).
inline constexpr std::int32_t NoPiece = -1, GivenPiece = -2;
struct Entry {
  std::int32_t name = NoPiece;
  std::int32_t record = NoPiece;
  friend bool operator==(const Entry&, const Entry&) = default;
};

// The library as it is: picture i has name i and record i where there are.
std::vector<Entry> EntriesOf(std::size_t names, std::size_t records);

struct LibraryEdit {
  std::vector<Entry> entries;
  std::string givenName;                  // a name's 16 bytes
  std::vector<std::uint8_t> givenRecord;  // a record's 577 bytes
};

// The old library's pieces, by number counted from 0, as stored.
struct OldPieces {
  std::function<std::optional<std::string>(std::size_t)> name;
  std::function<std::optional<std::vector<std::uint8_t>>(std::size_t)> record;
};
OldPieces PiecesOf(const LibraryFiles& library);
OldPieces PiecesOf(const Library& library);

using ByteSink = std::function<bool(const std::uint8_t*, std::size_t)>;

struct Composed {
  std::size_t names = 0, records = 0;
  // Each piece that had to be made or filled out so that the names and
  // records after it stay in place.
  std::vector<std::string> filled;
};

// The two files of the edited library, in order, into the sinks. Every name
// and record is kept byte for byte, except that a missing name before a
// later name becomes 16 blanks, a missing record before a later record an
// empty picture with the given marks, and a short one no longer last is
// filled out. False (with `error`) when an old piece cannot be read or a
// sink fails.
bool ComposeLibrary(const LibraryEdit& edit, const OldPieces& old, const RecordMarks& marks,
                    const ByteSink& index, const ByteSink& pictures, Composed& out,
                    std::string& error);

// Both files in memory, for a check of the composition.
struct LibraryContent {
  std::vector<std::uint8_t> index, pictures;
  std::vector<std::string> filled;
};
LibraryContent ComposeInMemory(const LibraryEdit& edit, const OldPieces& old,
                               const RecordMarks& marks);

// An edit in progress: the library locked, any edit cut off earlier undone
// and its leftovers removed, and the files open as they are now.
class EditSession {
 public:
  // `waiting` is said when another edit holds the lock for over a second.
  static std::optional<EditSession> Begin(const std::filesystem::path& given, LockWait wait,
                                          std::string& error,
                                          const std::function<void()>& waiting = {});
  // For a library that does not exist yet (both names in one folder).
  static std::optional<EditSession> BeginNew(const std::filesystem::path& index,
                                             const std::filesystem::path& pictures, LockWait wait,
                                             std::string& error);

  const LibraryFiles* files() const { return files_ ? &*files_ : nullptr; }
  const std::filesystem::path& indexPath() const { return indexPath_; }
  const std::filesystem::path& picturePath() const { return picturePath_; }
  // Whether either file is read-only (no write permission for anyone).
  bool ReadOnly() const;

  // Writes the edited library and puts it in place: whole, or (false, with
  // `error`) the library as it was.
  bool Commit(const LibraryEdit& edit, const RecordMarks& marks, Composed& composed,
              std::string& error, const EditFault& fault = {});

 private:
  EditSession() = default;
  std::optional<LibraryLock> lock_;
  std::optional<LibraryFiles> files_;
  std::filesystem::path indexPath_, picturePath_;
};

}  // namespace printing
