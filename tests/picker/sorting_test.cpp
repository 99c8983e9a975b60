// The five orders, the exact placing of equal keys, and the sort keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "picker/picker_state.h"
#include "picker_fixture.h"
#include "platform/headless_backend.h"
#include "platform/heap.h"

namespace picker_test {
namespace {

namespace keys = platform::keys;
using picker::Settings;

struct EntryShape {
  std::string name;  // NAME.EXT
  std::int32_t size = 0;
  std::uint32_t when = 0;
  std::uint8_t attr = 32;
};

// Entries in the heap of a session of their own, as chain links need.
class HeapEntries {
 public:
  picker::FileEntry& emplace_back() {
    return *all_.emplace_back(platform::AllocRecord<picker::FileEntry>());
  }
  picker::FileEntry& front() { return *all_.front(); }
  picker::FileEntry& back() { return *all_.back(); }
  std::size_t size() const { return all_.size(); }

 private:
  platform::HeadlessSession session_;
  std::vector<picker::FileEntry*> all_;
};

// A chain laid out as a listing would leave it, in search order.
struct Chain {
  HeapEntries entries;
  picker::PickerState s;

  explicit Chain(const std::vector<EntryShape>& shapes) {
    for (const EntryShape& shape : shapes) {
      picker::FileEntry& e = entries.emplace_back();
      const std::size_t dot = shape.name == ".." ? std::string::npos : shape.name.find('.');
      e.Name.Set(shape.name.substr(0, dot));
      if (dot != std::string::npos) e.Ext.Set(shape.name.substr(dot + 1));
      e.Size = shape.size;
      e.DateTime = shape.when;
      e.Attr = shape.attr;
      e.DosIndex = static_cast<std::uint16_t>(entries.size());
      e.Prev = s.Tail;
      (s.Tail != nullptr ? s.Tail->Next : s.Head) = &e;
      s.Tail = &e;
      ++s.EntryCount;
    }
  }

  std::vector<std::string> Sorted(std::uint8_t order) {
    s.SortOrder = order;
    picker::SortEntries(s);
    std::vector<std::string> names;
    for (const picker::FileEntry* e = s.Head; e != nullptr; e = e->Next) {
      names.push_back(picker::EntryName(*e));
    }
    return names;
  }
};

using Names = std::vector<std::string>;

TEST(SortEntries, OrdersAndTheirTies) {
  struct Case {
    const char* what;
    std::vector<EntryShape> list;
    std::uint8_t order;
    Names sorted;
  };
  const Case cases[] = {
      // The exchanges leave equal sizes out of their search order: C before B.
      {"size, equal keys", {{"A", 5}, {"B", 0}, {"C", 0}, {"D", 0}}, 4, {"C", "B", "D", "A"}},
      {"name, '..' after '!' to '-'",
       {{"-DASH"}, {".."}, {"!BANG"}, {"ABC"}, {"0ZERO"}, {"#HASH"}},
       2,
       {"!BANG", "#HASH", "-DASH", "..", "0ZERO", "ABC"}},
      {"name, then extension; a prefix first; by code",
       {{"ARTS"}, {"\220COLE"}, {"ART.SDR"}, {"ZED"}, {"ART.ADD"}},
       2,
       {"ART.ADD", "ART.SDR", "ARTS", "ZED", "\220COLE"}},
      {"extension, then name; none first",
       {{"ZED.TXT"}, {"ABC.DOC"}, {"DATA", 0, 0, 16}, {".."}, {"BETA"}},
       3,
       {"..", "BETA", "DATA", "ABC.DOC", "ZED.TXT"}},
      {"date before time",
       {{"LATER", 0, 0x20010000}, {"EARLY", 0, 0x2000FFFF}, {"SAME", 0, 0x20000001}},
       5,
       {"SAME", "EARLY", "LATER"}},
      // The year's top bit set (1 January 2050 against 1994): still later.
      {"dates after 2043", {{"NEW", 0, 0x8C210000}, {"OLD", 0, 0x1C210000}}, 5, {"OLD", "NEW"}},
      {"an unknown order changes nothing", {{"B"}, {"A"}}, 9, {"B", "A"}},
      {"one entry", {{"ONLY"}}, 2, {"ONLY"}},
      {"no entries", {}, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Chain chain(c.list);
    EXPECT_EQ(chain.Sorted(c.order), c.sorted);
  }
}

TEST(SortEntries, DosOrderComesBackAfterAnyOther) {
  Chain chain({{"C", 3, 1}, {"A", 1, 3}, {"B", 2, 2}, {"D", 0, 0}});
  EXPECT_EQ(chain.Sorted(4), (Names{"D", "A", "B", "C"}));
  EXPECT_EQ(chain.Sorted(1), (Names{"C", "A", "B", "D"}));
  // The chain itself is never relinked: only payloads move.
  EXPECT_EQ(chain.s.Head, &chain.entries.front());
  EXPECT_EQ(chain.s.Tail, &chain.entries.back());
}

// The sort as the passes are written, on a plain copy of the payloads: the
// order every faster path must leave.
std::vector<int> SortedAsWritten(const picker::PickerState& s,
                                 std::vector<picker::FileEntry> list) {
  const int n = static_cast<int>(list.size());
  int gap = n / 2;
  for (;;) {
    bool swapped = false;
    for (int k = 1; k <= n - gap; ++k) {
      picker::FileEntry& p = list[static_cast<std::size_t>(k - 1)];
      picker::FileEntry& q = list[static_cast<std::size_t>(k - 1 + gap)];
      if (picker::OutOfOrder(s, p, q)) {
        std::swap(p.Name, q.Name);
        std::swap(p.Ext, q.Ext);
        std::swap(p.Size, q.Size);
        std::swap(p.DateTime, q.DateTime);
        std::swap(p.Attr, q.Attr);
        std::swap(p.DosIndex, q.DosIndex);
        swapped = true;
      }
    }
    if (swapped) continue;
    gap /= 2;
    if (gap == 0) break;
  }
  std::vector<int> order;
  order.reserve(list.size());
  for (const picker::FileEntry& e : list) order.push_back(e.DosIndex);
  return order;
}

// Random listings with few distinct sizes and dates (many ties) and unique
// names, as a directory gives them, sorted again and again by every order.
// A chain in two runs is linked partly out of heap order, as freed blocks
// below the heap's top leave it; a scattered one in no order at all. Some
// chains number their entries with gaps, which no listing does, so that DOS
// order has to be sorted rather than put back.
TEST(SortEntries, EveryOrderLeavesWhatTheWrittenPassesLeave) {
  std::mt19937 random(1994);
  for (int round = 0; round < 60; ++round) {
    const int n =
        round < 50 ? static_cast<int>(random() % 200) : 1000 + static_cast<int>(random() % 500);
    const int layout = round % 3;
    const char* const layoutName[] = {"in heap order", "in two runs", "scattered"};
    const int indexStep = round % 4 == 3 ? 3 : 1;
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(n) + " entries " +
                 layoutName[layout] + ", indexes " + std::to_string(indexStep) + " apart");
    HeapEntries heap;
    std::vector<picker::FileEntry*> made;
    std::set<std::string> names;  // NAME|EXT, unique as DOS names are
    const std::string letters = "AB-!Z\x90";
    while (static_cast<int>(made.size()) < n) {
      std::string name, ext;
      for (std::size_t k = 0, len = 1 + random() % 8; k < len; ++k)
        name += letters[random() % letters.size()];
      for (std::size_t k = 0, len = random() % 4; k < len; ++k) ext += "SDA"[random() % 3];
      if (made.empty() && round % 2 == 0) name = "..", ext.clear();
      if (!names.insert(name + "|" + ext).second) continue;
      picker::FileEntry& e = heap.emplace_back();
      e.Name.Set(name);
      e.Ext.Set(ext);
      e.Size = static_cast<std::int32_t>(random() % 4) - (random() % 9 == 0 ? 1 : 0);
      e.DateTime = random() % 3 == 0 ? 0x80000000u : static_cast<std::uint32_t>(random() % 3);
      e.Attr = random() % 2 == 0 ? 16 : 32;
      made.push_back(&e);
    }
    if (layout == 1)
      std::rotate(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(made.size() / 3),
                  made.end());
    if (layout == 2) std::shuffle(made.begin(), made.end(), random);
    picker::PickerState s;
    for (picker::FileEntry* e : made) {
      e->DosIndex = static_cast<std::uint16_t>(s.EntryCount * indexStep + 1);
      e->Prev = s.Tail;
      (s.Tail != nullptr ? s.Tail->Next : s.Head) = e;
      s.Tail = e;
      ++s.EntryCount;
    }
    for (int step = 0; step < 8; ++step) {
      s.SortOrder = static_cast<std::uint8_t>(1 + random() % 5);
      std::vector<picker::FileEntry> before;
      for (const picker::FileEntry* e = s.Head; e != nullptr; e = e->Next) before.push_back(*e);
      const std::vector<int> want = SortedAsWritten(s, before);
      picker::SortEntries(s);
      std::vector<int> got;
      for (const picker::FileEntry* e = s.Head; e != nullptr; e = e->Next)
        got.push_back(e->DosIndex);
      ASSERT_EQ(got, want) << "order " << int(s.SortOrder) << ", step " << step;
    }
  }
}

// The eight list rows of the long box, names only.
std::vector<std::string> ListedNames(const PickerTest& t) {
  std::vector<std::string> names;
  for (int y = 10; y <= 17; ++y) names.push_back(Trim(t.Text(15, y, 12)));
  return names;
}

class SortKeysTest : public PickerTest {
 protected:
  SortKeysTest() {
    drive.AddFile("DELTA.SDR", 40);
    drive.AddFile("ALPHA.SDR", 30);
    drive.AddFile("CHARLIE.SDR", 10);
    drive.AddFile("BRAVO.SDR", 20);
  }
};

TEST_F(SortKeysTest, EachKeySortsAndAltDBringsBackTheFreshOrder) {
  PickUntilDry("*.sdr");
  const std::vector<std::string> fresh = ListedNames(*this);
  PickUntilDry("*.sdr", {keys::AltS});
  EXPECT_EQ(ListedNames(*this),
            (Names{"CHARLIE.SDR", "BRAVO.SDR", "ALPHA.SDR", "DELTA.SDR", "", "", "", ""}));
  EXPECT_EQ(Highlighted().substr(0, 20), "CHARLIE.SDR       10");
  PickUntilDry("*.sdr", {keys::AltS, keys::AltD});
  EXPECT_EQ(ListedNames(*this), fresh);
  PickUntilDry("*.sdr", {keys::AltN});
  EXPECT_EQ(ListedNames(*this),
            (Names{"ALPHA.SDR", "BRAVO.SDR", "CHARLIE.SDR", "DELTA.SDR", "", "", "", ""}));
}

TEST_F(SortKeysTest, TheSameOrderAgainDoesNothing) {
  // A second sort would put the highlight back on the first entry.
  PickUntilDry("*.sdr", {keys::AltN, keys::Down, keys::AltN});
  EXPECT_EQ(Trim(Text(15, 11, 12)), "BRAVO.SDR");
  EXPECT_EQ(Attr(15, 11), 0x30);
}

TEST_F(SortKeysTest, AltOReadsTheListBackwardsAndBack) {
  Settings().StartOrder = 2;
  PickUntilDry("*.sdr", {keys::Down, keys::AltO});
  EXPECT_EQ(ListedNames(*this),
            (Names{"DELTA.SDR", "CHARLIE.SDR", "BRAVO.SDR", "ALPHA.SDR", "", "", "", ""}));
  EXPECT_EQ(Attr(15, 10), 0x30);  // the first row highlighted
  EXPECT_EQ(Text(15, 8, 17), "Matching files: 4");
  PickUntilDry("*.sdr", {keys::AltO, keys::AltO});
  EXPECT_EQ(ListedNames(*this)[0], "ALPHA.SDR");
}

TEST_F(SortKeysTest, DisabledSortKeysDoNothingButTheStartOrderStillSorts) {
  Settings().SortEnabled = 0;
  Settings().StartOrder = 2;
  PickUntilDry("*.sdr", {keys::AltS, keys::AltO, keys::AltD});
  EXPECT_EQ(ListedNames(*this),
            (Names{"ALPHA.SDR", "BRAVO.SDR", "CHARLIE.SDR", "DELTA.SDR", "", "", "", ""}));
}

TEST_F(SortKeysTest, StartingDescending) {
  Settings().StartOrder = 4;
  Settings().StartAscending = 0;
  PickUntilDry("*.sdr");
  EXPECT_EQ(ListedNames(*this)[0], "DELTA.SDR");
  EXPECT_EQ(ListedNames(*this)[3], "CHARLIE.SDR");
}

TEST_F(SortKeysTest, OrderAndDirectionHoldForTheNextListing) {
  drive.AddDir("SUB");
  drive.AddFile("SUB/BIG.SDR", 900);
  drive.AddFile("SUB/SMALL.SDR", 9);
  // Name order puts SUB last; descending, first.
  PickUntilDry("*.sdr", {keys::AltN, keys::AltO, keys::Enter});
  EXPECT_EQ(ListedNames(*this), (Names{"SMALL.SDR", "BIG.SDR", "..", "", "", "", "", ""}));
}

}  // namespace
}  // namespace picker_test
