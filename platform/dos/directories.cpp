#include "platform/dos/directories.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos/dos_entry.h"
#include "platform/dos/dos_paths.h"
#include "platform/dos/files.h"
#include "platform/state.h"

namespace platform {

namespace {
constexpr int NoMoreEntries = 18;
}

// One read of a host directory: its names, their DOS names, and the status
// of each entry once a search has needed it.
struct DirectoryRead {
  // 16 bytes an entry, and 16 more for its DOS name in `dos`.
  struct Entry {
    std::uint32_t name = 0;  // offset of the host name in `names`
    std::uint32_t time = 0;
    std::uint32_t size = 0;
    std::uint8_t type = DT_UNKNOWN;
    enum : std::uint8_t { NotRead, Read, Gone } status = NotRead;
    std::uint8_t attr = 0;
  };

  static_assert(sizeof(Entry) == 16);

  explicit DirectoryRead(const std::string& hostDir) : dir(hostDir) {}

  const char* NameOf(const Entry& e) const { return names->c_str() + e.name; }

  HostDirectory dir;  // kept open: status calls are made relative to it
  // Every host name, each ended by a zero byte; the directory's name table
  // shares it rather than keeping a copy.
  std::shared_ptr<std::string> names = std::make_shared<std::string>();
  std::vector<Entry> entries;
  std::vector<PackedName> dos;  // one for each entry; empty: no alias was left for it
  DosTimePacker times;
};

struct SearchState {
  struct Found {
    std::uint8_t attr;
    std::uint32_t time;
    std::uint32_t size;
    std::string name;
  };
  std::vector<Found> dots;  // "." and "..", ahead of the directory's own entries
  std::shared_ptr<DirectoryRead> read;
  std::vector<std::uint32_t> found;  // entries of `read`, in directory order
  std::size_t next = 0;
};

namespace {

bool MaskAdmits(std::uint8_t entryAttr, std::uint8_t mask) {
  constexpr std::uint8_t NeedsBit = attr::Hidden | attr::SysFile | attr::Directory;
  return (entryAttr & NeedsBit & ~mask) == 0;
}

// The sweep: names in directory order, their DOS names, no status calls.
std::shared_ptr<DirectoryRead> ReadDirectory(DosState& dos, const std::string& hostDir) {
  auto read = std::make_shared<DirectoryRead>(hostDir);
  if (!read->dir.ok()) return nullptr;
  const HostDirectory::SweepSize reserve = read->dir.ExpectedSweep();
  std::string& names = *read->names;
  names.reserve(reserve.nameBytes);
  read->entries.reserve(reserve.entries);
  read->dir.EachEntry([&](const char* name, unsigned char type) {
    DirectoryRead::Entry e;
    e.name = static_cast<std::uint32_t>(names.size());
    e.type = type;
    read->entries.push_back(e);
    names.append(name, std::strlen(name) + 1);
  });
  HostDirectory::FitSweep(names);
  read->dos.resize(read->entries.size());
  NameTable& table = NameTableFor(dos, read->dir.status());
  AssignNameKeys(table, read->names, read->dos);
  StampNames(table, read->dir.status());
  return read;
}

// The entry's status, read the first time it is needed. Links are
// followed; one that leads nowhere is no entry at all.
bool EnsureStatus(DirectoryRead& read, DirectoryRead::Entry& e, const HostUser& user) {
  if (e.status == DirectoryRead::Entry::NotRead) {
    const char* name = read.NameOf(e);
    HostStatus st;
    if (!ReadHostStatus(read.dir.fd(), name, st)) {
      e.status = DirectoryRead::Entry::Gone;
    } else {
      e.status = DirectoryRead::Entry::Read;
      e.attr = DosAttributes(name[0] == '.', st, user);
      e.time = read.times.Pack(st.mtime);
      e.size = DosSize(st);
    }
  }
  return e.status == DirectoryRead::Entry::Read;
}

// Whether a search with this mask takes the entry. The directory's own
// entry type settles it without a status call wherever it can: a directory
// or a special file the mask keeps out, or, for a search of plain
// directories, anything that is not a directory or is hidden.
bool Takes(DirectoryRead& read, DirectoryRead::Entry& e, std::uint8_t mask, SearchFor what,
           const HostUser& user) {
  const bool hidden = read.NameOf(e)[0] == '.';
  const bool known = e.type != DT_UNKNOWN && e.type != DT_LNK;
  if (known) {
    std::uint8_t kind = attr::SysFile;
    if (e.type == DT_DIR) kind = attr::Directory;
    if (e.type == DT_REG) kind = attr::Archive;
    if (!MaskAdmits(static_cast<std::uint8_t>(kind | (hidden ? attr::Hidden : 0)), mask))
      return false;
    if (what == SearchFor::PlainDirectories && (kind != attr::Directory || hidden)) return false;
  } else if (what == SearchFor::PlainDirectories && hidden) {
    return false;
  }
  if (!EnsureStatus(read, e, user) || !MaskAdmits(e.attr, mask)) return false;
  return what == SearchFor::Admitted || e.attr == attr::Directory;
}

int ListInto(DosState& dos, const std::string& hostDir, bool isRoot, std::string_view pattern,
             std::uint8_t mask, SearchFor what, SearchState& out) {
  std::shared_ptr<DirectoryRead> read;
  const bool shared = dos.sharedReads > 0;
  if (shared && dos.sharedRead) {
    struct stat now {};
    const struct stat& was = dos.sharedRead->dir.status();
    if (stat(hostDir.c_str(), &now) == 0 && now.st_dev == was.st_dev && now.st_ino == was.st_ino)
      read = dos.sharedRead;
  }
  if (!read) {
    read = ReadDirectory(dos, hostDir);
    if (!read) return ioerror::PathNotFound;
    if (shared) dos.sharedRead = read;
  }
  const DosPattern form(pattern);
  if (!isRoot) {
    const struct stat& dirStat = read->dir.status();
    struct stat parent {};
    if (fstatat(read->dir.fd(), "..", &parent, 0) != 0) parent = dirStat;
    for (const auto& [name, st] :
         {std::pair<const char*, const struct stat*>{".", &dirStat}, {"..", &parent}}) {
      if (MaskAdmits(attr::Directory, mask) && form.Matches(name))
        out.dots.push_back({attr::Directory, read->times.Pack(st->st_mtim.tv_sec), 0, name});
    }
  }
  out.found.reserve(read->entries.size());
  for (std::size_t i = 0; i < read->entries.size(); ++i) {
    DirectoryRead::Entry& e = read->entries[i];
    // Names are matched first: a narrow pattern costs no status calls.
    if (read->dos[i].Empty()) continue;
    if (!form.Matches(read->dos[i])) continue;
    if (Takes(*read, e, mask, what, dos.user)) out.found.push_back(static_cast<std::uint32_t>(i));
  }
  out.read = std::move(read);
  return ioerror::None;
}

void Fill(SearchRec& rec) {
  SearchState& s = *rec.state;
  const std::size_t total = s.dots.size() + s.found.size();
  if (s.next >= total) {
    State().dos.dosError = NoMoreEntries;
    return;
  }
  if (s.next < s.dots.size()) {
    const SearchState::Found& f = s.dots[s.next];
    rec.Attr = f.attr;
    rec.Time = f.time;
    rec.Size = f.size;
    rec.Name = f.name;
  } else {
    const std::uint32_t i = s.found[s.next - s.dots.size()];
    const DirectoryRead::Entry& e = s.read->entries[i];
    rec.Attr = e.attr;
    rec.Time = e.time;
    rec.Size = e.size;
    rec.Name = DosNameOf(s.read->dos[i]);
  }
  ++s.next;
  State().dos.dosError = 0;
}

}  // namespace

SharedDirectoryRead::SharedDirectoryRead() { ++State().dos.sharedReads; }

SharedDirectoryRead::~SharedDirectoryRead() {
  DosState& dos = State().dos;
  if (--dos.sharedReads == 0) dos.sharedRead.reset();
}

void FindFirstEntry(std::string_view pattern, std::uint8_t attrMask, SearchRec& rec,
                    SearchFor what) {
  DosState& dos = State().dos;
  rec.state.reset();
  std::size_t cut = pattern.find_last_of("\\/");
  if (cut == std::string_view::npos && pattern.size() >= 2 && pattern[1] == ':') cut = 1;
  const std::string_view dirPart =
      cut == std::string_view::npos ? std::string_view{} : pattern.substr(0, cut + 1);
  const std::string_view namePart =
      cut == std::string_view::npos ? pattern : pattern.substr(cut + 1);

  DosPath path;
  HostPath host;
  if (ParseDosPath(dos, dirPart, path) != ioerror::None ||
      ResolveHostPath(dos, path, host) != ioerror::None || !host.exists) {
    dos.dosError = ioerror::PathNotFound;
    return;
  }
  auto state = std::make_shared<SearchState>();
  if (const int e =
          ListInto(dos, host.full, path.parts.empty(), namePart, attrMask, what, *state)) {
    dos.dosError = e;
    return;
  }
  rec.state = std::move(state);
  Fill(rec);
}

void FindNextEntry(SearchRec& rec) {
  if (!rec.state) {
    State().dos.dosError = NoMoreEntries;
    return;
  }
  Fill(rec);
}

int DosError() { return State().dos.dosError; }

DosDateTime SplitDosTime(std::uint32_t packed) {
  const std::uint32_t date = packed >> 16, time = packed & 0xFFFF;
  DosDateTime d;
  d.year = static_cast<int>(date >> 9) + 1980;
  d.month = static_cast<int>((date >> 5) & 0x0F);
  d.day = static_cast<int>(date & 0x1F);
  d.hour = static_cast<int>(time >> 11);
  d.minute = static_cast<int>((time >> 5) & 0x3F);
  d.second = static_cast<int>(time & 0x1F) * 2;
  return d;
}

std::string GetCurrentDir(int drive) {
  DosState& dos = State().dos;
  const char letter = drive == 0 ? dos.currentDrive : static_cast<char>('A' + drive - 1);
  if (drive < 0 || drive > 26 || !dos.driveRoots.contains(letter)) {
    dos.dosError = ioerror::InvalidDrive;
    return {};
  }
  dos.dosError = 0;
  auto cur = dos.currentDirs.find(letter);
  return std::string(1, letter) + ":\\" + (cur == dos.currentDirs.end() ? "" : cur->second);
}

}  // namespace platform
