#include "printing/library/library_edit.h"

#include <algorithm>

namespace printing {

RecordMarks LibraryMarks(const Library& library) {
  for (const Picture& pic : library.pictures) {
    if (pic.state != PictureState::Good || pic.record.size() != PictureRecordSize) continue;
    RecordMarks marks;
    std::copy_n(pic.record.begin(), marks.head.size(), marks.head.begin());
    marks.tail = pic.record[PictureRecordSize - 1];
    return marks;
  }
  return {};
}

PictureBytes MakeRecord(const RecordMarks& marks, const DotRows& dots) {
  PictureBytes record{};
  std::copy(marks.head.begin(), marks.head.end(), record.begin());
  std::copy(dots.begin(), dots.end(), record.begin() + RowsOffset);
  record[PictureRecordSize - 1] = marks.tail;
  return record;
}

bool FilesAgree(const Library& library) {
  for (const Picture& pic : library.pictures) {
    if (!pic.hasName || pic.name.size() != PictureNameSize) return false;
    if (pic.state == PictureState::Missing || pic.state == PictureState::Short) return false;
  }
  return true;
}

std::vector<Entry> EntriesOf(const Library& library) {
  std::vector<Entry> entries;
  for (const Picture& pic : library.pictures) {
    Entry e;
    if (pic.hasName) e.name = pic.name;
    if (pic.state != PictureState::Missing) e.record = pic.record;
    entries.push_back(std::move(e));
  }
  return entries;
}

LibraryContent ComposeLibrary(const std::vector<Entry>& entries, const RecordMarks& marks) {
  LibraryContent out;
  std::size_t names = 0, records = 0;  // how many of the entries each file reaches
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].name) names = i + 1;
    if (entries[i].record) records = i + 1;
  }
  for (std::size_t i = 0; i < names; ++i) {
    const std::string number = std::to_string(i + 1);
    std::string name;
    if (!entries[i].name) {
      name.assign(PictureNameSize, ' ');
      out.filled.push_back("picture " + number + " had no name: it is given 16 blanks");
    } else {
      name = *entries[i].name;
      if (name.size() < PictureNameSize && i + 1 < names) {
        name.resize(PictureNameSize, ' ');
        out.filled.push_back("the short name of picture " + number + " is filled out with blanks");
      }
    }
    out.index.insert(out.index.end(), name.begin(), name.end());
  }
  for (std::size_t i = 0; i < records; ++i) {
    const std::string number = std::to_string(i + 1);
    std::vector<std::uint8_t> record;
    if (!entries[i].record) {
      const PictureBytes empty = MakeRecord(marks, DotRows{});
      record.assign(empty.begin(), empty.end());
      out.filled.push_back("picture " + number + " had no picture: it is given an empty one");
    } else {
      record = *entries[i].record;
      if (record.size() < PictureRecordSize && i + 1 < records) {
        record.resize(PictureRecordSize, 0);
        out.filled.push_back("the short picture " + number + " is filled out with empty dots");
      }
    }
    out.pictures.insert(out.pictures.end(), record.begin(), record.end());
  }
  return out;
}

std::size_t RecordCount(const LibraryContent& content) {
  return (content.pictures.size() + PictureRecordSize - 1) / PictureRecordSize;
}

std::size_t NameCount(const LibraryContent& content) {
  return (content.index.size() + PictureNameSize - 1) / PictureNameSize;
}

bool WriteLibrary(const Library& before, const LibraryContent& after, std::string& error,
                  const WriteFault& fault) {
  const LibraryContent old = ComposeLibrary(EntriesOf(before), LibraryMarks(before));
  FileContent pictures{before.picturePath, after.pictures, old.pictures};
  FileContent index{before.indexPath, after.index, old.index};
  const bool indexFirst = RecordCount(after) < NameCount(old);
  const FileContent files[] = {indexFirst ? index : pictures, indexFirst ? pictures : index};
  return ReplaceFiles(files, error, fault);
}

}  // namespace printing
