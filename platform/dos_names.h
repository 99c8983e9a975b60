// DOS 8.3 names: validity, the normal form of a name the program gives, the
// NAME~N.EXT aliases of host names that are not 8.3, and wildcard matching.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {

// Upper case of the ASCII letters only; every other byte is kept.
std::string UpperAscii(std::string_view text);

// A character DOS accepts in a name (ASCII only: host names are not code page 437).
bool IsDosNameChar(char c);

// A host name that is already a valid 8.3 name, ignoring case.
bool IsShortName(std::string_view hostName);

// A name as the program gives it, cut as DOS cuts it (base to 8, extension
// to 3, a final "." dropped), case kept; nullopt when DOS would refuse it
// (a character outside the name set, wildcards, two dots, no base).
std::optional<std::string> NormaliseDosName(std::string_view name);

// DOS wildcard match of an upper-case 8.3 name ("." and ".." included)
// against a pattern, compared field by field as 8 + 3 padded characters.
bool MatchesDosPattern(std::string_view pattern, std::string_view dosName);

// The DOS names of one host directory. A name keeps its DOS name for the
// run (while it exists); every DOS name is unique in the table.
struct NameTable {
  struct Entry {
    std::string dosName;
    std::uint64_t seenInPass = 0;
  };
  std::unordered_map<std::string, Entry> byHost;        // host name -> DOS name
  std::unordered_map<std::string, std::string> byDos;   // DOS name -> host name
  std::unordered_map<std::string, int> nextAlias;       // alias stem -> next N to try
  std::uint64_t pass = 0;

  // What the directory looked like when it was last read in full.
  bool read = false;
  std::uint64_t dev = 0, ino = 0;
  std::int64_t mtimeSec = 0, mtimeNsec = 0;
};

// The DOS name of a host name, assigned on first sight: the name itself in
// upper case when it is a free 8.3 name, else an alias. Empty when no alias
// is left for its stem. Marks the name as seen in the current pass.
const std::string& DosNameOf(NameTable& table, const std::string& hostName);

// The host name behind a DOS name (compared without regard to case).
const std::string* HostNameOf(const NameTable& table, std::string_view dosName);

// A full read of the directory starts a pass; ending it forgets the names
// that were not seen in it, so that a removed file frees its DOS name.
void BeginNamePass(NameTable& table);
void EndNamePass(NameTable& table);

}  // namespace platform
