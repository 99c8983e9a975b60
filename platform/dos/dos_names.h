// DOS 8.3 names: validity, the normal form of a name the program gives, the
// NAME~N.EXT aliases of host names that are not 8.3, and wildcard matching.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// A DOS name of up to 12 characters packed into two numbers, first
// character highest, zero bytes after the end: compared, hashed and kept
// without a string. All zero is no name.
struct PackedName {
  std::uint64_t high = 0;
  std::uint32_t low = 0;
  bool Empty() const { return high == 0 && low == 0; }
  friend bool operator==(const PackedName&, const PackedName&) = default;
  friend bool operator<(const PackedName& a, const PackedName& b) {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
  }
};
PackedName KeyOfDosName(std::string_view dosName);  // precondition: at most 12 characters
std::string DosNameOf(const PackedName& key);

// A pattern read once for many names: its 11 field characters, "?" for any.
struct DosPattern {
  explicit DosPattern(std::string_view pattern);
  std::array<char, 11> fields;
  bool any;  // every field is "?": every name matches
  bool Matches(std::string_view dosName) const;
  bool Matches(const PackedName& dosName) const;
};

// The key of a host name that is a DOS name exactly as it stands (8.3 and
// no small letter), which always has itself as its DOS name; an empty key
// for any other name.
PackedName ExactKeyOf(std::string_view hostName);

// The DOS names of one host directory. A name keeps its DOS name for the
// run (while it exists); every DOS name is unique in the table. Names that
// are their own DOS name exactly are only listed as packed keys; every
// other name (small letters, aliases) is kept with its DOS name. The host
// names are the read's own buffer, shared, not a copy. Rebuilt whole at
// each full read, so it holds the names of the last one and no more; what
// finds a name by its DOS name is made at the first look-up after a read,
// so a listing does not sort what it may never look up.
struct NameTable {
  std::vector<PackedName> exact;  // sorted once `sorted`
  struct Given {
    std::uint64_t high = 0;  // the DOS name as a PackedName, without its padding
    std::uint32_t low = 0;
    std::uint32_t host = 0;  // offset of the host name in `hosts`, ended by a zero byte
    PackedName Dos() const { return {high, low}; }
  };
  std::shared_ptr<const std::string> hosts;  // the last read's names
  std::vector<Given> given;                  // in the order of the read
  std::vector<std::uint32_t> byDos;          // indexes into `given` by DOS name, once `sorted`
  bool sorted = false;
  // Alias stem ("BASE.EXT" packed) -> next N to try, open addressing in a
  // power-of-two table, at most half full; an empty stem is a free slot.
  struct AliasCount {
    std::uint64_t high = 0;
    std::uint32_t low = 0;
    std::int32_t next = 0;
  };
  std::vector<AliasCount> nextAlias;
  std::size_t aliasStems = 0;
  std::string lookedUp;  // the host name HostNameOf gave last

  // What the directory looked like when it was last read in full.
  bool read = false;
  std::uint64_t dev = 0, ino = 0;
  std::int64_t mtimeSec = 0, mtimeNsec = 0;
};

// The DOS names of a directory's entries, in the order read (one full read
// of the directory): `names` holds them in that order, each ended by a zero
// byte, one for each of `keys`, which receives their DOS names. A name that
// is its own DOS name exactly keeps it, whatever the order; any other name
// seen before keeps its DOS name; names no longer present are forgotten
// first, so a removed file frees its DOS name. A new name gets itself in
// upper case when it is a free 8.3 name, else an alias; an empty key when
// no alias is left for its stem. The table keeps `names` as its own.
void AssignNameKeys(NameTable& table, std::shared_ptr<const std::string> names,
                    std::span<PackedName> keys);
std::vector<std::string> AssignNames(NameTable& table, const std::vector<std::string>& hostNames);

// The host name behind a DOS name (compared without regard to case); valid
// until the next look-up in the same table.
const std::string* HostNameOf(NameTable& table, std::string_view dosName);

}  // namespace platform
