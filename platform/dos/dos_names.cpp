#include "platform/dos/dos_names.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

namespace {

constexpr std::size_t BaseWidth = 8, ExtWidth = 3;

char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// KeyOfDosName of the name in upper case; precondition: at most 12 characters.
PackedName UpperKeyOf(std::string_view name) {
  std::array<char, 12> upper{};
  for (std::size_t i = 0; i < name.size(); ++i) upper[i] = UpperChar(name[i]);
  return KeyOfDosName(std::string_view(upper.data(), name.size()));
}

// The 11 characters of the directory-entry form, blanks as padding; a "*"
// fills the rest of its field with "?", as the DOS name parser does.
std::array<char, BaseWidth + ExtWidth> FieldForm(std::string_view name) {
  std::array<char, BaseWidth + ExtWidth> out;
  out.fill(' ');
  if (name == "." || name == "..") {
    std::memcpy(out.data(), name.data(), name.size());
    return out;
  }
  auto fill = [&](std::string_view part, std::size_t at, std::size_t width) {
    for (std::size_t i = 0; i < part.size() && i < width; ++i) {
      if (part[i] == '*') {
        for (std::size_t j = i; j < width; ++j) out[at + j] = '?';
        return;
      }
      out[at + i] = UpperChar(part[i]);
    }
  };
  const std::size_t dot = name.find('.');
  fill(name.substr(0, dot), 0, BaseWidth);
  if (dot != std::string_view::npos) fill(name.substr(dot + 1), BaseWidth, ExtWidth);
  return out;
}

// The alias spelling of a host name: blanks and leading dots dropped, the
// extension after the last dot, other dots dropped, every character DOS does
// not take (a whole UTF-8 sequence counting as one) as "_".
struct AliasStem {
  std::array<char, 6> base{};
  std::array<char, ExtWidth> ext{};
  std::size_t baseSize = 0, extSize = 0;
};

template <std::size_t N>
std::size_t AliasChars(std::string_view part, std::array<char, N>& out) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < part.size() && n < N; ++i) {
    const auto byte = static_cast<unsigned char>(part[i]);
    if (part[i] == ' ' || part[i] == '.') continue;
    if ((byte & 0xC0) == 0x80) continue;  // continuation of a character already replaced
    out[n++] = IsDosNameChar(part[i]) ? UpperChar(part[i]) : '_';
  }
  return n;
}

AliasStem StemOf(std::string_view hostName) {
  std::size_t start = hostName.find_first_not_of(". ");
  if (start == std::string_view::npos) start = hostName.size();
  std::string_view rest = hostName.substr(start);
  const std::size_t dot = rest.rfind('.');
  AliasStem stem;
  if (dot == std::string_view::npos) {
    stem.baseSize = AliasChars(rest, stem.base);
  } else {
    stem.baseSize = AliasChars(rest.substr(0, dot), stem.base);
    stem.extSize = AliasChars(rest.substr(dot + 1), stem.ext);
  }
  if (stem.baseSize == 0) stem.base[stem.baseSize++] = '_';
  return stem;
}

// "BASE.EXT" packed: the stem's key among the alias counters.
PackedName StemKey(const AliasStem& stem) {
  std::array<char, 12> text{};
  std::memcpy(text.data(), stem.base.data(), stem.baseSize);
  text[stem.baseSize] = '.';
  std::memcpy(text.data() + stem.baseSize + 1, stem.ext.data(), stem.extSize);
  return KeyOfDosName(std::string_view(text.data(), stem.baseSize + 1 + stem.extSize));
}

PackedName AliasKey(const AliasStem& stem, int n) {
  std::array<char, 8> digits{};
  std::size_t tail = 0;
  for (; n > 0 || tail == 0; n /= 10) digits[tail++] = static_cast<char>('0' + n % 10);
  ++tail;  // the "~"
  std::array<char, 12> name{};
  std::size_t size = std::min(stem.baseSize, BaseWidth - std::min(tail, BaseWidth));
  std::memcpy(name.data(), stem.base.data(), size);
  name[size++] = '~';
  for (std::size_t d = tail - 1; d > 0; --d) name[size++] = digits[d - 1];
  if (stem.extSize != 0) {
    name[size++] = '.';
    std::memcpy(name.data() + size, stem.ext.data(), stem.extSize);
    size += stem.extSize;
  }
  return KeyOfDosName(std::string_view(name.data(), size));
}

std::size_t HashOf(const PackedName& k) {
  return std::hash<std::uint64_t>{}((k.high * 0x9E3779B97F4A7C15u) ^ k.low) * 0x9E3779B97F4A7C15u >>
         17;
}

// The counter of a stem, made at 1 when the stem is new.
std::int32_t& AliasCounter(NameTable& table, const PackedName& stem) {
  std::vector<NameTable::AliasCount>& slots = table.nextAlias;
  const auto find = [&](const PackedName& key) -> NameTable::AliasCount& {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = HashOf(key) & mask;; i = (i + 1) & mask) {
      NameTable::AliasCount& slot = slots[i];
      if ((slot.high == key.high && slot.low == key.low) || (slot.high == 0 && slot.low == 0))
        return slot;
    }
  };
  if ((table.aliasStems + 1) * 2 > slots.size()) {
    std::vector<NameTable::AliasCount> old(std::max<std::size_t>(16, slots.size() * 2));
    old.swap(slots);
    for (const NameTable::AliasCount& c : old)
      if (c.high != 0 || c.low != 0) find({c.high, c.low}) = c;
  }
  NameTable::AliasCount& slot = find(stem);
  if (slot.high == 0 && slot.low == 0) {
    slot = {stem.high, stem.low, 1};
    ++table.aliasStems;
  }
  return slot.next;
}

// The DOS name of a host name that is not its own exactly and was not in
// the table; empty when no alias is left for its stem. `taken` tells
// whether a DOS name is held already.
template <typename Taken>
PackedName NewDosName(NameTable& table, std::string_view hostName, Taken taken) {
  if (IsShortName(hostName)) {
    const PackedName key = UpperKeyOf(hostName);
    if (!taken(key)) return key;  // else a case twin: it gets an alias
  }
  const AliasStem stem = StemOf(hostName);
  std::int32_t& next = AliasCounter(table, StemKey(stem));
  // The counter only grows, so each name costs O(1) amortised.
  for (; next <= 999999; ++next) {
    const PackedName key = AliasKey(stem, next);
    if (!taken(key)) {
      ++next;
      return key;
    }
  }
  return {};
}

constexpr std::uint32_t NoIndex = UINT32_MAX;

// Indexes kept by the hash of what they stand for, in open addressing: a
// set or a map without a node for each member. Sized for `expected`
// members, at most half full; `hashOf` gives the hash of a member.
template <typename HashOfMember>
class IndexSet {
 public:
  IndexSet(std::size_t expected, HashOfMember hashOf) : hashOf_(hashOf) {
    slots_.assign(std::bit_ceil(std::max<std::size_t>(16, expected * 2)), NoIndex);
  }
  // The member with this hash that `same` accepts; NoIndex when there is none.
  template <typename Same>
  std::uint32_t Find(std::size_t hash, Same same) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const std::uint32_t at = slots_[i];
      if (at == NoIndex || same(at)) return at;
    }
  }
  // Precondition: no member equal to `index` is in the set.
  void Insert(std::uint32_t index) {
    if ((count_ + 1) * 2 > slots_.size()) {
      std::vector<std::uint32_t> old(slots_.size() * 2, NoIndex);
      old.swap(slots_);
      for (const std::uint32_t at : old)
        if (at != NoIndex) Place(at);
    }
    Place(index);
    ++count_;
  }

 private:
  void Place(std::uint32_t index) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hashOf_(index) & mask;
    while (slots_[i] != NoIndex) i = (i + 1) & mask;
    slots_[i] = index;
  }
  std::vector<std::uint32_t> slots_;
  std::size_t count_ = 0;
  HashOfMember hashOf_;
};

// The names of one read walked in order: each ended by a zero byte.
class NameWalk {
 public:
  explicit NameWalk(const std::string& names) : at_(names.c_str()) {}
  std::string_view Next() {
    const std::string_view name(at_);
    at_ += name.size() + 1;
    return name;
  }
  const char* At() const { return at_; }

 private:
  const char* at_;
};

std::string_view HostAt(const NameTable& table, const NameTable::Given& g) {
  return table.hosts->c_str() + g.host;
}

}  // namespace

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperChar(c);
  return out;
}

bool IsDosNameChar(char c) {
  static constexpr auto Allowed = [] {
    std::array<bool, 256> allowed{};
    for (int b = 0; b < 256; ++b) {
      const bool alnum = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9');
      allowed[b] =
          alnum || (b != 0 && std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(b)) !=
                                  std::string_view::npos);
    }
    return allowed;
  }();
  return Allowed[static_cast<unsigned char>(c)];
}

bool IsShortName(std::string_view hostName) {
  const std::size_t dot = hostName.find('.');
  const std::string_view base = hostName.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view{} : hostName.substr(dot + 1);
  if (base.empty() || base.size() > BaseWidth || ext.size() > ExtWidth) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;  // "NAME." is not a host 8.3 name
  for (char c : base)
    if (!IsDosNameChar(c)) return false;
  for (char c : ext)
    if (!IsDosNameChar(c)) return false;
  return true;
}

std::optional<std::string> NormaliseDosName(std::string_view name) {
  const std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || ext.find('.') != std::string_view::npos) return std::nullopt;
  for (char c : base)
    if (!IsDosNameChar(c)) return std::nullopt;
  for (char c : ext)
    if (!IsDosNameChar(c)) return std::nullopt;
  std::string out(base.substr(0, BaseWidth));
  if (!ext.empty()) {
    out += '.';
    out += ext.substr(0, ExtWidth);
  }
  return out;
}

bool MatchesDosPattern(std::string_view pattern, std::string_view dosName) {
  return DosPattern(pattern).Matches(dosName);
}

DosPattern::DosPattern(std::string_view pattern)
    : fields(FieldForm(pattern)),
      any(std::all_of(fields.begin(), fields.end(), [](char c) { return c == '?'; })) {}

bool DosPattern::Matches(std::string_view dosName) const {
  if (any) return true;
  const auto have = FieldForm(dosName);
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i] != '?' && fields[i] != have[i]) return false;
  return true;
}

bool DosPattern::Matches(const PackedName& dosName) const {
  if (any) return true;
  std::uint64_t high = dosName.high;
  std::uint32_t low = dosName.low;
  if constexpr (std::endian::native == std::endian::little) {
    high = __builtin_bswap64(high);
    low = __builtin_bswap32(low);
  }
  std::array<char, 13> chars{};  // ended by a zero byte
  std::memcpy(chars.data(), &high, 8);
  std::memcpy(chars.data() + 8, &low, 4);
  if (chars[0] == '.') return Matches(std::string_view(chars.data()));
  // The fields of a DOS name, which has no "*" and at most one dot.
  std::size_t base = 0;
  while (chars[base] != 0 && chars[base] != '.') ++base;
  for (std::size_t k = 0; k < BaseWidth; ++k) {
    const char have = k < base ? UpperChar(chars[k]) : ' ';
    if (fields[k] != '?' && fields[k] != have) return false;
  }
  const char* ext = chars[base] == '.' ? &chars[base + 1] : "";
  for (std::size_t k = 0; k < ExtWidth; ++k) {
    const char have = *ext != 0 ? UpperChar(*ext++) : ' ';
    if (fields[BaseWidth + k] != '?' && fields[BaseWidth + k] != have) return false;
  }
  return true;
}

PackedName KeyOfDosName(std::string_view dosName) {
  unsigned char bytes[12] = {};
  std::memcpy(bytes, dosName.data(), std::min<std::size_t>(dosName.size(), 12));
  PackedName key;
  std::memcpy(&key.high, bytes, 8);
  std::memcpy(&key.low, bytes + 8, 4);
  if constexpr (std::endian::native == std::endian::little) {
    key.high = __builtin_bswap64(key.high);
    key.low = __builtin_bswap32(key.low);
  }
  return key;
}

PackedName ExactKeyOf(std::string_view hostName) {
  if (hostName.empty() || hostName.size() > BaseWidth + 1 + ExtWidth) return {};
  std::size_t dot = std::string_view::npos;
  for (std::size_t i = 0; i < hostName.size(); ++i) {
    const char c = hostName[i];
    if (c == '.' && dot == std::string_view::npos) {
      dot = i;
    } else if (!IsDosNameChar(c) || (c >= 'a' && c <= 'z')) {
      return {};
    }
  }
  const std::size_t base = std::min(dot, hostName.size());
  const std::size_t ext = dot == std::string_view::npos ? 0 : hostName.size() - dot - 1;
  if (base == 0 || base > BaseWidth || ext > ExtWidth) return {};
  if (dot != std::string_view::npos && ext == 0) return {};  // "NAME." is not a host 8.3 name
  return KeyOfDosName(hostName);
}

std::string DosNameOf(const PackedName& key) {
  char chars[12];
  for (int i = 0; i < 8; ++i) chars[i] = static_cast<char>(key.high >> (56 - 8 * i));
  for (int i = 0; i < 4; ++i) chars[8 + i] = static_cast<char>(key.low >> (24 - 8 * i));
  std::size_t n = 0;
  while (n < 12 && chars[n] != 0) ++n;
  return std::string(chars, n);
}

void AssignNameKeys(NameTable& table, std::shared_ptr<const std::string> names,
                    std::span<PackedName> keys) {
  const std::size_t n = keys.size();
  // Exact names first and whatever the order: each is its own DOS name,
  // and no other name may hold it. The others are noted in read order, so
  // that the passes after this one go over them alone.
  struct Other {
    std::uint32_t index, offset, size;
  };
  std::vector<Other> others;
  std::size_t exactCount = 0;
  {
    NameWalk walk(*names);
    for (std::size_t i = 0; i < n; ++i) {
      const auto offset = static_cast<std::uint32_t>(walk.At() - names->c_str());
      const std::string_view host = walk.Next();
      keys[i] = ExactKeyOf(host);
      if (!keys[i].Empty()) {
        ++exactCount;
      } else {
        if (others.empty()) others.reserve(n - i);
        others.push_back(
            {static_cast<std::uint32_t>(i), offset, static_cast<std::uint32_t>(host.size())});
      }
    }
  }
  const auto hostOf = [&](const Other& o) {
    return std::string_view(names->c_str() + o.offset, o.size);
  };
  std::vector<PackedName>().swap(table.exact);
  table.exact.reserve(exactCount);
  for (std::size_t i = 0; i < n; ++i)
    if (!keys[i].Empty()) table.exact.push_back(keys[i]);
  table.sorted = false;
  std::vector<std::uint32_t>().swap(table.byDos);

  std::vector<NameTable::Given> given;  // the new table's, in the order of this read
  if (!others.empty()) {
    // Every DOS name of this read so far, as the index of its name; each
    // exact one was the first to hold its name.
    std::vector<bool> exact(n);
    IndexSet taken(n, [&](std::uint32_t i) { return HashOf(keys[i]); });
    const auto holder = [&](const PackedName& k) {
      return taken.Find(HashOf(k), [&](std::uint32_t i) { return keys[i] == k; });
    };
    for (std::size_t i = 0; i < n; ++i) {
      if (keys[i].Empty()) continue;
      exact[i] = true;
      taken.Insert(static_cast<std::uint32_t>(i));
    }
    const auto isExact = [&](const PackedName& k) {
      const std::uint32_t i = holder(k);
      return i != NoIndex && exact[i];
    };

    // A name of the last read keeps its DOS name unless an exact name has
    // it now. A directory mostly gives its names in the same order as
    // before, so the last read is followed along; a hash of it is made only
    // when the order differs.
    if (!table.given.empty()) {
      std::size_t cursor = 0;
      const auto previousHost = [&](std::uint32_t place) {
        return HostAt(table, table.given[place]);
      };
      const auto hashOfPlace = [&](std::uint32_t place) {
        return std::hash<std::string_view>{}(previousHost(place));
      };
      std::optional<IndexSet<decltype(hashOfPlace)>> position;
      const auto previous = [&](std::string_view host) -> const NameTable::Given* {
        // Both ended by a zero byte: compared without measuring the old one.
        if (cursor < table.given.size() &&
            std::strcmp(table.hosts->c_str() + table.given[cursor].host, host.data()) == 0)
          return &table.given[cursor++];
        if (!position) {
          position.emplace(table.given.size(), hashOfPlace);
          for (std::size_t p = 0; p < table.given.size(); ++p)
            position->Insert(static_cast<std::uint32_t>(p));
        }
        const std::uint32_t found =
            position->Find(std::hash<std::string_view>{}(host),
                           [&](std::uint32_t place) { return previousHost(place) == host; });
        if (found == NoIndex) return nullptr;
        cursor = found + 1;
        return &table.given[found];
      };
      for (const Other& o : others) {
        const NameTable::Given* g = previous(hostOf(o));
        if (g == nullptr || isExact(g->Dos())) continue;
        keys[o.index] = g->Dos();
        if (holder(keys[o.index]) == NoIndex) taken.Insert(o.index);
      }
    }

    // Names new to the table. New 8.3 names first, so that an alias made in
    // the same pass cannot take the name of a file that has it as its own.
    const auto isTaken = [&](const PackedName& k) { return holder(k) != NoIndex; };
    const bool anyNew = std::any_of(others.begin(), others.end(),
                                    [&](const Other& o) { return keys[o.index].Empty(); });
    for (const bool shortNamesOnly : {true, false}) {
      if (!anyNew) break;
      for (const Other& o : others) {
        PackedName& key = keys[o.index];
        if (!key.Empty() || (shortNamesOnly && !IsShortName(hostOf(o)))) continue;
        key = NewDosName(table, hostOf(o), isTaken);
        if (!key.Empty()) taken.Insert(o.index);
      }
    }

    // The names that are not exact, once each, with their place in `names`.
    given.reserve(static_cast<std::size_t>(std::count_if(
        others.begin(), others.end(), [&](const Other& o) { return !keys[o.index].Empty(); })));
    for (const Other& o : others) {
      const PackedName& key = keys[o.index];
      if (!key.Empty()) given.push_back({key.high, key.low, o.offset});
    }
  }
  table.given = std::move(given);
  table.hosts = std::move(names);
}

std::vector<std::string> AssignNames(NameTable& table, const std::vector<std::string>& hostNames) {
  auto names = std::make_shared<std::string>();
  for (const std::string& host : hostNames) names->append(host.c_str(), host.size() + 1);
  std::vector<PackedName> keys(hostNames.size());
  AssignNameKeys(table, std::move(names), keys);
  std::vector<std::string> out;
  out.reserve(keys.size());
  for (const PackedName& key : keys) out.push_back(DosNameOf(key));
  return out;
}

const std::string* HostNameOf(NameTable& table, std::string_view dosName) {
  const std::string upper = UpperAscii(dosName);
  if (upper.size() > 12) return nullptr;  // no DOS name is so long
  if (!table.sorted) {
    std::sort(table.exact.begin(), table.exact.end());
    table.byDos.resize(table.given.size());
    for (std::size_t i = 0; i < table.byDos.size(); ++i)
      table.byDos[i] = static_cast<std::uint32_t>(i);
    std::sort(table.byDos.begin(), table.byDos.end(), [&](std::uint32_t a, std::uint32_t b) {
      return table.given[a].Dos() < table.given[b].Dos();
    });
    table.sorted = true;
  }
  const PackedName key = KeyOfDosName(upper);
  if (std::binary_search(table.exact.begin(), table.exact.end(), key)) {
    table.lookedUp = upper;
    return &table.lookedUp;
  }
  const auto found = std::lower_bound(
      table.byDos.begin(), table.byDos.end(), key,
      [&](std::uint32_t g, const PackedName& k) { return table.given[g].Dos() < k; });
  if (found == table.byDos.end() || table.given[*found].Dos() != key) return nullptr;
  table.lookedUp = HostAt(table, table.given[*found]);
  return &table.lookedUp;
}

}  // namespace platform
