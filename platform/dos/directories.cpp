#include "platform/dos/directories.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/dos/dos_entry.h"
#include "platform/dos/dos_paths.h"
#include "platform/dos/files.h"
#include "platform/state.h"

namespace platform {

namespace {
constexpr int NoMoreEntries = 18;
}

struct SearchState {
  struct Found {
    std::uint8_t attr;
    std::uint32_t time;
    std::uint32_t size;
    std::string name;
  };
  std::vector<Found> entries;
  std::size_t next = 0;
};

namespace {

bool MaskAdmits(std::uint8_t entryAttr, std::uint8_t mask) {
  constexpr std::uint8_t needsBit = attr::Hidden | attr::SysFile | attr::Directory;
  return (entryAttr & needsBit & ~mask) == 0;
}

// The listing in one pass: one readdir sweep and at most one status call
// per entry. The DOS names are assigned from the same sweep.
int ReadListing(DosState& dos, const std::string& hostDir, bool isRoot, std::string_view pattern,
                std::uint8_t mask, SearchState& out) {
  HostDirectory dir(hostDir);
  if (!dir.ok()) return ioerror::PathNotFound;
  const struct stat& dirStat = dir.status();
  auto add = [&](std::string name, std::uint8_t a, const struct stat& st) {
    if (!MaskAdmits(a, mask) || !MatchesDosPattern(pattern, name)) return;
    out.entries.push_back({a, PackDosTime(st.st_mtim.tv_sec), DosSize(st), std::move(name)});
  };
  if (!isRoot) {
    add(".", attr::Directory, dirStat);
    struct stat parent {};
    if (fstatat(dir.fd(), "..", &parent, 0) != 0) parent = dirStat;
    add("..", attr::Directory, parent);
  }
  const std::vector<std::string> hostNames = dir.Names();
  NameTable& table = NameTableFor(dos, dirStat);
  std::vector<std::string> dosNames = AssignNames(table, hostNames);
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    // Names are matched first: a narrow pattern costs no status calls.
    if (dosNames[i].empty() || !MatchesDosPattern(pattern, dosNames[i])) continue;
    struct stat st {};
    // Links are followed; one that leads nowhere is no entry at all.
    if (fstatat(dir.fd(), hostNames[i].c_str(), &st, 0) != 0) continue;
    add(std::move(dosNames[i]), DosAttributes(hostNames[i], st, dos.user), st);
  }
  StampNames(table, dirStat);
  return ioerror::None;
}

void Fill(SearchRec& rec) {
  SearchState& s = *rec.state;
  if (s.next >= s.entries.size()) {
    State().dos.dosError = NoMoreEntries;
    return;
  }
  const SearchState::Found& f = s.entries[s.next++];
  rec.Attr = f.attr;
  rec.Time = f.time;
  rec.Size = f.size;
  rec.Name = f.name;
  State().dos.dosError = 0;
}

}  // namespace

void FindFirstEntry(std::string_view pattern, std::uint8_t attrMask, SearchRec& rec) {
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
  if (const int e = ReadListing(dos, host.full, path.parts.empty(), namePart, attrMask, *state)) {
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
