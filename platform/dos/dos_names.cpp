#include "platform/dos/dos_names.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <unordered_set>
#include <vector>

namespace platform {

namespace {

constexpr std::size_t BaseWidth = 8, ExtWidth = 3;

char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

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
  std::string base;  // at most 6
  std::string ext;   // at most 3
};

std::string AliasChars(std::string_view part, std::size_t limit) {
  std::string out;
  for (std::size_t i = 0; i < part.size() && out.size() < limit; ++i) {
    const auto byte = static_cast<unsigned char>(part[i]);
    if (part[i] == ' ' || part[i] == '.') continue;
    if ((byte & 0xC0) == 0x80) continue;  // continuation of a character already replaced
    out += IsDosNameChar(part[i]) ? UpperChar(part[i]) : '_';
  }
  return out;
}

AliasStem StemOf(std::string_view hostName) {
  std::size_t start = hostName.find_first_not_of(". ");
  if (start == std::string_view::npos) start = hostName.size();
  std::string_view rest = hostName.substr(start);
  const std::size_t dot = rest.rfind('.');
  AliasStem stem;
  if (dot == std::string_view::npos) {
    stem.base = AliasChars(rest, 6);
  } else {
    stem.base = AliasChars(rest.substr(0, dot), 6);
    stem.ext = AliasChars(rest.substr(dot + 1), ExtWidth);
  }
  if (stem.base.empty()) stem.base.push_back('_');
  return stem;
}

std::string AliasName(const AliasStem& stem, int n) {
  std::string tail = "~";
  tail += std::to_string(n);
  std::string name = stem.base.substr(0, BaseWidth - std::min(tail.size(), BaseWidth));
  name += tail;
  if (!stem.ext.empty()) {
    name += '.';
    name += stem.ext;
  }
  return name;
}

struct PackedNameHash {
  std::size_t operator()(const PackedName& k) const noexcept {
    return std::hash<std::uint64_t>{}(k.high * 0x9E3779B97F4A7C15u ^ k.low);
  }
};

// The DOS name of a host name that is not its own exactly and was not in
// the table; empty when no alias is left for its stem. `taken` tells
// whether a DOS name is held already.
template <typename Taken>
PackedName NewDosName(NameTable& table, std::string_view hostName, Taken taken) {
  if (IsShortName(hostName)) {
    const PackedName key = KeyOfDosName(UpperAscii(hostName));
    if (!taken(key)) return key;  // else a case twin: it gets an alias
  }
  const AliasStem stem = StemOf(hostName);
  int& next = table.nextAlias.try_emplace(stem.base + "." + stem.ext, 1).first->second;
  // The counter only grows, so each name costs O(1) amortised.
  for (; next <= 999999; ++next) {
    const PackedName key = KeyOfDosName(AliasName(stem, next));
    if (!taken(key)) {
      ++next;
      return key;
    }
  }
  return {};
}

std::string_view HostAt(const NameTable& table, const NameTable::Given& g) {
  return table.hosts.c_str() + g.host;
}

}  // namespace

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperChar(c);
  return out;
}

bool IsDosNameChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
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
  const auto want = FieldForm(pattern);
  const auto have = FieldForm(dosName);
  for (std::size_t i = 0; i < want.size(); ++i)
    if (want[i] != '?' && want[i] != have[i]) return false;
  return true;
}

PackedName KeyOfDosName(std::string_view dosName) {
  PackedName key;
  for (std::size_t i = 0; i < 12; ++i) {
    const auto c = i < dosName.size() ? static_cast<unsigned char>(dosName[i]) : 0u;
    if (i < 8) {
      key.high = key.high << 8 | c;
    } else {
      key.low = key.low << 8 | c;
    }
  }
  return key;
}

std::string DosNameOf(const PackedName& key) {
  char chars[12];
  for (int i = 0; i < 8; ++i) chars[i] = static_cast<char>(key.high >> (56 - 8 * i));
  for (int i = 0; i < 4; ++i) chars[8 + i] = static_cast<char>(key.low >> (24 - 8 * i));
  std::size_t n = 0;
  while (n < 12 && chars[n] != 0) ++n;
  return std::string(chars, n);
}

bool IsExactDosName(std::string_view hostName) {
  for (char c : hostName)
    if (c >= 'a' && c <= 'z') return false;
  return IsShortName(hostName);
}

std::vector<PackedName> AssignNameKeys(NameTable& table,
                                       const std::vector<std::string_view>& hostNames) {
  const std::size_t n = hostNames.size();
  std::vector<PackedName> out(n);
  // Exact names first and whatever the order: each is its own DOS name,
  // and no other name may hold it.
  std::vector<bool> exact(n);
  table.exact.clear();
  for (std::size_t i = 0; i < n; ++i) {
    if (!IsExactDosName(hostNames[i])) continue;
    exact[i] = true;
    out[i] = KeyOfDosName(hostNames[i]);
    table.exact.push_back(out[i]);
  }
  std::sort(table.exact.begin(), table.exact.end());
  const auto isExact = [&](const PackedName& k) {
    return std::binary_search(table.exact.begin(), table.exact.end(), k);
  };

  // A name of the last read keeps its DOS name unless an exact name has it
  // now. A directory mostly gives its names in the same order as before, so
  // the last read is followed along; a hash of it is made only when the
  // order differs.
  std::vector<PackedName> kept;
  {
    std::size_t cursor = 0;
    std::unordered_map<std::string_view, std::size_t> position;  // host name -> place in inOrder
    const auto previous = [&](std::string_view host) -> const NameTable::Given* {
      if (cursor < table.inOrder.size()) {
        const NameTable::Given& g = table.byDos[table.inOrder[cursor]];
        if (HostAt(table, g) == host) {
          ++cursor;
          return &g;
        }
      }
      if (position.empty()) {
        position.reserve(table.inOrder.size());
        for (std::size_t p = 0; p < table.inOrder.size(); ++p)
          position.emplace(HostAt(table, table.byDos[table.inOrder[p]]), p);
      }
      const auto found = position.find(host);
      if (found == position.end()) return nullptr;
      cursor = found->second + 1;
      return &table.byDos[table.inOrder[found->second]];
    };
    for (std::size_t i = 0; i < n && !table.inOrder.empty(); ++i) {
      if (exact[i]) continue;
      const NameTable::Given* g = previous(hostNames[i]);
      if (g == nullptr || isExact(g->Dos())) continue;
      out[i] = g->Dos();
      kept.push_back(out[i]);
    }
  }
  std::sort(kept.begin(), kept.end());

  // Names new to the table. New 8.3 names first, so that an alias made in
  // the same pass cannot take the name of a file that has it as its own.
  std::unordered_set<PackedName, PackedNameHash> given;  // new DOS names of this read
  const auto taken = [&](const PackedName& k) {
    return isExact(k) || std::binary_search(kept.begin(), kept.end(), k) || given.contains(k);
  };
  const auto assign = [&](std::size_t i, bool shortNamesOnly) {
    if (!out[i].Empty() || (shortNamesOnly && !IsShortName(hostNames[i]))) return;
    out[i] = NewDosName(table, hostNames[i], taken);
    if (!out[i].Empty()) given.insert(out[i]);
  };
  for (std::size_t i = 0; i < n; ++i) assign(i, true);
  for (std::size_t i = 0; i < n; ++i) assign(i, false);
  given = {};
  kept = {};

  // The table of this read: the names that are not exact, once each.
  std::string hosts;
  std::vector<NameTable::Given> byDos;
  for (std::size_t i = 0; i < n; ++i) {
    if (exact[i] || out[i].Empty()) continue;
    byDos.push_back({out[i].high, out[i].low, static_cast<std::uint32_t>(hosts.size())});
    hosts += hostNames[i];
    hosts += '\0';
  }
  std::vector<std::uint32_t> inOrder(byDos.size());
  for (std::size_t k = 0; k < inOrder.size(); ++k) inOrder[k] = static_cast<std::uint32_t>(k);
  std::sort(inOrder.begin(), inOrder.end(),
            [&](std::uint32_t a, std::uint32_t b) { return byDos[a].Dos() < byDos[b].Dos(); });
  // inOrder now lists the read order by DOS name; turn it round.
  std::vector<NameTable::Given> sorted(byDos.size());
  std::vector<std::uint32_t> placeOf(byDos.size());
  for (std::size_t k = 0; k < inOrder.size(); ++k) {
    sorted[k] = byDos[inOrder[k]];
    placeOf[inOrder[k]] = static_cast<std::uint32_t>(k);
  }
  table.hosts = std::move(hosts);
  table.byDos = std::move(sorted);
  table.inOrder = std::move(placeOf);
  return out;
}

std::vector<std::string> AssignNames(NameTable& table, const std::vector<std::string>& hostNames) {
  const std::vector<std::string_view> views(hostNames.begin(), hostNames.end());
  const std::vector<PackedName> keys = AssignNameKeys(table, views);
  std::vector<std::string> out;
  out.reserve(keys.size());
  for (const PackedName& key : keys) out.push_back(DosNameOf(key));
  return out;
}

const std::string* HostNameOf(const NameTable& table, std::string_view dosName) {
  const std::string upper = UpperAscii(dosName);
  if (upper.size() > 12) return nullptr;  // no DOS name is so long
  const PackedName key = KeyOfDosName(upper);
  if (std::binary_search(table.exact.begin(), table.exact.end(), key)) {
    table.lookedUp = upper;
    return &table.lookedUp;
  }
  const auto found =
      std::lower_bound(table.byDos.begin(), table.byDos.end(), key,
                       [](const NameTable::Given& g, const PackedName& k) { return g.Dos() < k; });
  if (found == table.byDos.end() || found->Dos() != key) return nullptr;
  table.lookedUp = HostAt(table, *found);
  return &table.lookedUp;
}

}  // namespace platform
