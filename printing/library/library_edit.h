// Edits of a Print Master library: pictures as name and record side by side,
// new records made as the library's own, and both files written back safely.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "printing/host/safe_files.h"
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

PictureBytes MakeRecord(const RecordMarks& marks, const DotRows& dots);

// Whether the two files agree: as many names as records, the index and the
// picture file each ending where a name or a record ends.
bool FilesAgree(const Library& library);

// One picture as the edits move it: its name and its record as stored. In
// a library whose files disagree either may be missing or short.
struct Entry {
  std::optional<std::string> name;
  std::optional<std::vector<std::uint8_t>> record;
};

std::vector<Entry> EntriesOf(const Library& library);

struct LibraryContent {
  std::vector<std::uint8_t> index;
  std::vector<std::uint8_t> pictures;
  // Each piece that had to be made or filled out so that the names and
  // records after it stay in place.
  std::vector<std::string> filled;
};

// The two files holding the entries in order. Every name and record is kept
// byte for byte, except that a missing name before a later name becomes 16
// blanks, a missing record before a later record an empty picture with the
// given marks, and a short one no longer last is filled out.
LibraryContent ComposeLibrary(const std::vector<Entry>& entries, const RecordMarks& marks);

std::size_t RecordCount(const LibraryContent& content);
std::size_t NameCount(const LibraryContent& content);

// Replaces both files of `before` with `after`. The picture file goes first,
// unless the edit leaves fewer records than the old index has names: then
// the index does, so that at every moment each name has its record.
bool WriteLibrary(const Library& before, const LibraryContent& after, std::string& error,
                  const WriteFault& fault = {});

}  // namespace printing
