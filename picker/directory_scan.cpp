// From a mask to a directory and a pattern, the listing of that directory
// into the entry chain, and the text of one entry's row.
#include <algorithm>
#include <string>
#include <vector>

#include "picker/picker_state.h"
#include "platform/dos/directories.h"
#include "platform/heap.h"
#include "platform/input/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/text.h"

namespace picker {

namespace {

constexpr std::size_t PathMax = 80;

std::string Cut(std::string t) {
  if (t.size() > PathMax) t.resize(PathMax);
  return t;
}

// Search masks: the volume label is never searched; the file pass never asks
// for directories.
constexpr std::uint8_t Searchable = 55;
constexpr std::uint8_t FilePassBits = 47;
constexpr std::uint8_t DirOnly = platform::attr::Directory;

void WriteListMessage(const PickerState& s, std::string_view text, bool blink) {
  const PickerSettings& set = Settings();
  const int fg = set.FileFg + (blink ? 128 : 0);
  platform::PutTextAttr(s.Left + 2, s.ListTop + 1, platform::ColourAttr(fg, set.ListBg), text);
}

}  // namespace

void AddEntry(PickerState& s, std::uint8_t passMask, const platform::SearchRec& rec) {
  // Only a plain directory counts in the directory pass: flagged ones stay out.
  if (passMask == DirOnly && rec.Attr != DirOnly) return;
  if (rec.Name == ".") return;
  if (platform::DosError() != 0) return;
  if (s.EntryCount == MaxEntries) return;

  FileEntry* e = platform::AllocRecord<FileEntry>();
  e->Attr = rec.Attr;
  e->DateTime = rec.Time;
  e->Size = static_cast<std::int32_t>(rec.Size);  // DOS sizes stay below 2 GiB
  if (rec.Name == "..") {
    e->Name.Set("..");
  } else {
    const std::size_t dot = rec.Name.find('.');
    e->Name.Set(std::string_view(rec.Name).substr(0, std::min<std::size_t>(dot, 8)));
    if (dot != std::string::npos) e->Ext.Set(std::string_view(rec.Name).substr(dot + 1, 3));
  }
  e->DosIndex = static_cast<std::uint16_t>(s.EntryCount + 1);

  e->Prev = s.Tail;
  if (s.Tail != nullptr) {
    s.Tail->Next = e;
  } else {
    s.Head = e;
  }
  s.Tail = e;

  s.TotalBytes += static_cast<std::uint64_t>(std::max(e->Size, 0));
  ++s.EntryCount;
  if (e->Attr == DirOnly) ++s.DirCount;
}

bool PathFits(std::string_view path) { return path.size() <= PathMax; }

std::string AddBackslash(std::string_view t) {
  std::string r(t);
  if (r.empty() || r.back() != '\\') r += '\\';
  return Cut(std::move(r));
}

std::string DropBackslash(std::string_view t) {
  std::string r(t);
  if (!r.empty() && r.back() == '\\') r.pop_back();
  return Cut(std::move(r));
}

std::string ParentDir(std::string_view t) {
  std::string r = DropBackslash(t);
  const std::size_t last = r.rfind('\\');
  return last == std::string::npos ? std::string() : Cut(r.substr(0, last + 1));
}

// A directory typed without its drive (LABELS\, \LABELS\, C:LABELS\) made
// full: relative to the start directory, as DOS took it from the current one,
// so every name the picker hands back, and every parent it climbs to, is a
// full path. Kept as it is when the full form would not fit.
std::string FullDir(const std::string& dir, const std::string& startDir) {
  const bool hasDrive = dir.size() >= 2 && dir[1] == ':' && platform::UpperChar(dir[0]) >= 'A' &&
                        platform::UpperChar(dir[0]) <= 'Z';
  std::string full;
  if (hasDrive && dir.size() >= 3 && dir[2] == '\\') return dir;
  if (hasDrive) {
    std::string current = platform::GetCurrentDir(platform::UpperChar(dir[0]) - 64);
    if (platform::DosError() != 0) return dir;
    full = AddBackslash(current) + dir.substr(2);
  } else if (!dir.empty() && dir[0] == '\\') {
    full = startDir.substr(0, 2) + dir;
  } else {
    full = AddBackslash(startDir) + dir;
  }
  // "." and ".." are resolved here, so a parent is always found by text.
  std::vector<std::string> parts;
  std::size_t at = 3;
  while (at < full.size()) {
    const std::size_t end = full.find('\\', at);
    const std::string part = full.substr(at, end - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (end == std::string::npos) break;
    at = end + 1;
  }
  std::string clean = full.substr(0, 3);
  for (const std::string& part : parts) clean += part + '\\';
  return PathFits(clean) ? clean : dir;
}

void SplitMask(PickerState& s) {
  const std::string mask = s.Mask.Text();
  const std::size_t b = static_cast<std::size_t>(platform::LastPosOf('\\', mask));
  const std::size_t colon = mask.find(':');
  const std::size_t c = colon == std::string::npos ? 0 : colon + 1;

  if (b == 0 && c == 0) {
    s.NamePattern.Set(mask);
    s.Dir.Set(AddBackslash(s.StartDir.Text()));
  } else if (b == mask.size()) {
    s.NamePattern.Set("*.*");
    s.Dir.Set(mask);
  } else if (b == 0 && c == 2) {
    s.NamePattern.Set(mask.substr(2));
    const int drive = platform::UpperChar(mask[0]) - 64;
    std::string dir;
    if (drive >= 1 && drive <= 26) {
      dir = platform::GetCurrentDir(drive);
      if (platform::DosError() != 0 || !PathFits(dir + '\\')) dir.clear();
    }
    s.Dir.Set(AddBackslash(dir.empty() ? s.StartDir.Text() : dir));
  } else {
    s.NamePattern.Set(mask.substr(b, 12));
    s.Dir.Set(mask.substr(0, b));
  }
  s.Dir.Set(FullDir(s.Dir.Text(), s.StartDir.Text()));
}

void ReadEntries(PickerState& s, std::string_view pattern, std::uint8_t attrMask) {
  if (platform::LargestFree() < PassReserve) {
    OutOfMemory() = true;
    return;
  }
  // Blinks until the rows or "No files ... " (as long) cover it.
  WriteListMessage(s, "Reading files", true);
  platform::ShowScreenNow();

  platform::SearchRec rec;
  // The directory pass keeps plain directories alone (AddEntry), so it asks
  // for nothing else; the loop below runs as often either way for what is added.
  platform::FindFirstEntry(
      s.Dir.Text() + std::string(pattern), attrMask, rec,
      attrMask == DirOnly ? platform::SearchFor::PlainDirectories : platform::SearchFor::Admitted);
  if (platform::DosError() != 0) return;
  AddEntry(s, attrMask, rec);
  while (platform::DosError() == 0 && !OutOfMemory() && s.EntryCount < MaxEntries) {
    if (platform::LargestFree() < EntryReserve) {
      OutOfMemory() = true;
    } else {
      platform::FindNextEntry(rec);
      AddEntry(s, attrMask, rec);
    }
  }
}

void ListDirectory(PickerState& s) {
  const PickerSettings& set = Settings();
  const std::uint8_t a = set.SearchAttributes & Searchable;
  DrawBox(s);

  s.EntryCount = 0;
  s.DirCount = 0;
  s.TotalBytes = 0;
  s.Head = s.Tail = nullptr;
  s.ListingMark = platform::MarkHeap();

  const std::uint8_t fileMask = a & FilePassBits;
  {
    // Both passes from one read of the directory.
    const platform::SharedDirectoryRead oneRead;
    if ((set.DirChangeEnabled != 0 || set.SelectDirectories != 0) && (a & DirOnly) != 0) {
      ReadEntries(s, "*.*", DirOnly);
    }
    ReadEntries(s, s.NamePattern.Text(), fileMask);
  }

  DrawHeader(s);
  if (s.SortOrder != 1) SortEntries(s);
  if (s.EntryCount == 0) {
    WriteListMessage(s, "No files ... ", false);
  } else {
    GoFirst(s);
  }
}

void Relist(PickerState& s) {
  platform::ReleaseHeap(s.ListingMark);
  s.Head = s.Tail = nullptr;
  // The old listing's memory is free again, so the new one may read in full;
  // only the call's first listing decides its result by this flag.
  OutOfMemory() = false;
  ListDirectory(s);
}

FileEntry* EntryAt(const PickerState& s, int i) {
  if (s.Head == nullptr) return nullptr;
  i = std::clamp(i, 1, static_cast<int>(s.EntryCount));
  // The list read forwards when ascending, backwards when descending; walk
  // from whichever end is nearer.
  const int fromStart = i - 1;
  const int fromEnd = s.EntryCount - i;
  const bool forward = fromStart <= fromEnd;
  FileEntry* e = (forward == s.Ascending) ? s.Head : s.Tail;
  const bool useNext = (forward == s.Ascending);
  for (int k = forward ? fromStart : fromEnd; k > 0 && e != nullptr; --k) {
    e = useNext ? e->Next : e->Prev;
  }
  return e;
}

FileEntry* NextShown(const PickerState& s, FileEntry* e) { return s.Ascending ? e->Next : e->Prev; }

std::string EntryName(const FileEntry& e) {
  std::string name = e.Name.Text();
  if (!e.Ext.Empty()) {
    name += '.';
    name += e.Ext.Text();
  }
  return name;
}

std::string LongEntryText(const FileEntry& e) {
  using platform::AlignLeft;
  using platform::AlignRight;
  using platform::IntToText;
  static constexpr const char* Months[] = {"Jan ", "Feb ", "Mar ", "Apr ", "May ", "Jun ",
                                           "Jul ", "Aug ", "Sep ", "Oct ", "Nov ", "Dec "};
  std::string t = AlignLeft(EntryName(e), 12, ' ');
  if ((e.Attr & platform::attr::Directory) != 0) {
    t += AlignRight("<DIR>", 8, ' ');
  } else {
    t += AlignRight(IntToText(static_cast<long>(e.Size)).substr(0, 8), 8, ' ');
  }
  t += "    ";
  const platform::DosDateTime when = platform::SplitDosTime(e.DateTime);
  if (when.month >= 1 && when.month <= 12) t += Months[when.month - 1];
  t += AlignRight(IntToText(when.day), 2, '0') + "," + IntToText(when.year);
  t += "    ";
  const bool afternoon = when.hour >= 13 && when.hour <= 23;
  t += AlignRight(IntToText(afternoon ? when.hour - 12 : when.hour), 2, ' ');
  t += ':';
  t += AlignRight(IntToText(when.minute), 2, '0');
  t += afternoon ? 'p' : 'a';
  t += "  ";
  t += (e.Attr & platform::attr::ReadOnly) ? 'R' : ' ';
  t += (e.Attr & platform::attr::Hidden) ? 'H' : ' ';
  t += (e.Attr & platform::attr::SysFile) ? 'S' : ' ';
  t += (e.Attr & platform::attr::Archive) ? 'A' : ' ';
  return t;
}

std::string EntryText(const PickerState& s, const FileEntry& e) {
  return s.LongBox ? LongEntryText(e) : platform::AlignLeft(EntryName(e), 12, ' ');
}

}  // namespace picker
