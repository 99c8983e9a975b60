// The five orders, the exact placing of equal keys, and the sort keys.
#include <gtest/gtest.h>

#include <deque>

#include "picker/picker_state.h"
#include "picker_fixture.h"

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

// A chain laid out as a listing would leave it, in search order.
struct Chain {
  std::deque<picker::FileEntry> entries;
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
       {{"ARTS"}, {"\x90" "COLE"}, {"ART.SDR"}, {"ZED"}, {"ART.ADD"}},
       2,
       {"ART.ADD", "ART.SDR", "ARTS", "ZED", "\x90" "COLE"}},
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
