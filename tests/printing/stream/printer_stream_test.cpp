/*
 * Runs hand-made Epson command streams through InterpretStream and checks the resulting head
 * position, marks, paper length and warnings. One test reads the same bytes in pieces, from a
 * ByteSource into a MarkSink, and must get what the whole buffer gives. The expected positions
 * show the units: 720 to the inch across and 216 down, so a 120-per-inch column is 6 units and a
 * 1/72 inch needle step is 3.
 */
#include "printing/stream/printer_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "support/preview_fixtures.h"

namespace printing {
namespace {

using preview_test::Bytes;
using namespace std::string_literals;

constexpr std::int64_t Line72 = NeedlePitchY;  // 1/72 inch down
constexpr std::int64_t Column120 = UnitsPerInchX / 120;

// Joined on with + where a hex digit follows: in one literal "\x1bA" would be a single number, not
// ESC and the letter A.
const std::string EscText = "\x1b";

std::string Columns(std::size_t count, char byte) { return std::string(count, byte); }

struct HeadCase {
  const char* what;
  // A stream with a zero byte in it needs the s suffix on its literal; from a plain char pointer
  // the string would end there.
  std::string stream;
  Position head;
  bool cutOff = false;
  // Counted from 0, at the ESC that opens the command, not where the trouble shows.
  std::vector<std::size_t> warningOffsets = {};
};

TEST(PrinterStream, HeadEndsWhereThePrinterWouldLeaveIt) {
  // Column counts come low byte first: nL=1 nH=1 is 1 + 1 * 256 = 257. An image cut off still
  // moves the head by the columns that came, 3 of 10 here. In the full-line case 80 cells of 1/10
  // inch fill the eight inches, so the 81st starts the next line and leaves the head one cell in.
  const std::vector<HeadCase> cases = {
      {"ESC A 4 then LF", EscText + "A\x04\n", {0, 4 * Line72}},
      {"LF alone: 1/6 inch, back to the margin", "AB\n", {0, UnitsPerInchY / 6}},
      {"CR alone: back to the margin, no feed", "ABC\r", {0, 0}},
      {"text at 10 per inch", "ABC", {3 * PicaCellX, 0}},
      {"ESC 2 after ESC A", EscText + "A\x04" + EscText + "2\n", {0, UnitsPerInchY / 6}},
      {"ESC 3 and ESC J in 1/216 inch", EscText + "3\x05\n\x1bJ\x07", {0, 12}},
      {"ESC L nL=1 nH=1 is 257 columns",
       "\x1bL\x01\x01" + Columns(257, '\x0F'),
       {257 * Column120, 0}},
      {"ESC L cut off in its columns",
       "\n\x1bL\x0A\x00\x01\x02\x03"s,
       {3 * Column120, UnitsPerInchY / 6},
       true,
       {1}},
      {"ESC L cut off in its count", "\x1bL\x05", {0, 0}, true, {0}},
      {"ESC K is 60 per inch, ESC * 3 is 240",
       "\x1bK\x02\x00\x01\x01\x1b*\x03\x04\x00zzzz"s,
       {2 * 12 + 4 * 3, 0}},
      {"ESC ? makes ESC L 60 per inch", "\x1b?L\x00\x1bL\x01\x00\x00"s, {12, 0}},
      {"ESC ^ takes two bytes a column", "\x1b^\x01\x02\x00"s + "abcd", {2 * Column120, 0}},
      {"HT to the next eighth column", "A\t", {8 * PicaCellX, 0}},
      {"FF goes to the next 11-inch page top", "\n\n\f", {0, 11 * UnitsPerInchY}},
      {"ESC @ puts 1/6 inch back", EscText + "A\x04\x1b@\n", {0, UnitsPerInchY / 6}},
      {"a parameter is not printed", "\x1b-\x01"s + "A", {PicaCellX, 0}},
      {"unknown command: warned, skipped, the rest printed",
       "AB\x1b~C",
       {3 * PicaCellX, 0},
       false,
       {2}},
      {"ESC at the very end", "A\x1b", {PicaCellX, 0}, true, {1}},
      {"a full line of text feeds before the 81st character",
       Columns(81, 'x'),
       {PicaCellX, UnitsPerInchY / 6}},
      {"ESC l sets the margin CR returns to",
       "\x1bl\x05"
       "AB\r",
       {5 * PicaCellX, 0}},
  };
  for (const HeadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Printout p = InterpretStream(Bytes(c.stream));
    EXPECT_EQ(p.head.x, c.head.x);
    EXPECT_EQ(p.head.y, c.head.y);
    EXPECT_EQ(p.cutOff, c.cutOff);
    std::vector<std::size_t> offsets;
    for (const Warning& w : p.warnings) offsets.push_back(w.offset);
    EXPECT_EQ(offsets, c.warningOffsets);
  }
}

TEST(PrinterStream, TopBitIsTheTopNeedle) {
  // One column with the top and bottom needles, one a column later with the
  // fifth needle only: the band's fourth needle from the bottom.
  const Printout p = InterpretStream(Bytes("\n\x1bL\x02\x00\x81\x08"s));
  const std::int64_t top = UnitsPerInchY / 6;
  // 0x81 has bits 7 and 0 set, so its dots lie 0 and 7 steps down; 0x08 is bit 3, 7 - 3 = 4 steps
  // down. Comparing vectors also fixes the order: column by column, top needle first.
  EXPECT_EQ(p.dots, (std::vector<Position>{
                        {0, top}, {0, top + 7 * Line72}, {Column120, top + 4 * Line72}}));
  // ESC "^" carries a ninth needle in the top bit of a column's second byte.
  const Printout nine = InterpretStream(Bytes("\x1b^\x01\x01\x00\x00\x80"s));
  EXPECT_EQ(nine.dots, (std::vector<Position>{{0, 8 * Line72}}));
}

TEST(PrinterStream, GlyphsSitOnTheHeadAtTheirPitch) {
  // 10 per inch, then 12 per inch (ESC M), then double width (ESC W 1).
  const Printout p =
      InterpretStream(Bytes("A\x1bMB\x1bW\x01"
                            "C\r\nD"));
  ASSERT_EQ(p.glyphs.size(), 4u);
  EXPECT_EQ(p.glyphs[0].at, (Position{0, 0}));
  EXPECT_EQ(p.glyphs[1].at, (Position{PicaCellX, 0}));
  EXPECT_EQ(p.glyphs[1].width, UnitsPerInchX / 12);
  EXPECT_EQ(p.glyphs[2].width, 2 * UnitsPerInchX / 12);
  EXPECT_EQ(p.glyphs[3].at, (Position{0, UnitsPerInchY / 6}));
  EXPECT_EQ(p.glyphs[3].code, 'D');
}

TEST(PrinterStream, PaperIsAsLongAsTheHeadOrTheLowestMark) {
  // Three feeds of 1/6 inch and nothing printed: half an inch.
  EXPECT_EQ(InterpretStream(Bytes("\n\n\n")).paperLength, UnitsPerInchY / 2);
  // A bottom-needle dot reaches below the head, which never moved.
  EXPECT_EQ(InterpretStream(Bytes("\x1bL\x01\x00\x01"s)).paperLength, 8 * Line72);
}

TEST(PrinterStream, GraphicsPastTheRightMarginAreLostWithAWarning) {
  // Eight inches of 60-per-inch columns are 480; the 20 beyond are dropped.
  const std::string stream = "\x1bK\xF4\x01" + Columns(500, '\x80');
  // 0xF4 0x01 is 244 + 256 = 500 columns, and 0x80 puts one dot in each, so counting dots counts
  // the columns kept.
  const Printout p = InterpretStream(Bytes(stream));
  EXPECT_EQ(p.dots.size(), 480u);
  ASSERT_EQ(p.warnings.size(), 1u);
  EXPECT_EQ(p.warnings[0].offset, 0u);
  EXPECT_FALSE(p.cutOff);
}

// A source that gives a few bytes at a time, so that commands and their
// data are cut at every place a buffer can end.
class Trickle final : public ByteSource {
 public:
  Trickle(std::span<const std::uint8_t> bytes, std::size_t step) : bytes_(bytes), step_(step) {}
  std::size_t Read(std::uint8_t* into, std::size_t size) override {
    // at_ stays within the size, so the subtraction cannot wrap; once all bytes are given n is 0,
    // which marks the end of the stream.
    const std::size_t n = std::min({size, step_, bytes_.size() - at_});
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), n, into);
    at_ += n;
    return n;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t step_, at_ = 0;
};

// Gathers just the dots and glyphs; the head, cutOff and warnings come from the StreamSummary that
// InterpretStream returns.
struct Kept final : MarkSink {
  Printout out;
  void Dot(Position at) override { out.dots.push_back(at); }
  void Character(const Glyph& g) override { out.glyphs.push_back(g); }
};

TEST(PrinterStream, StreamReadInPiecesPrintsWhatItPrintsWhole) {
  // Bit images longer than the reader's buffer, a character download, tab
  // lists and a bit image cut off by the end of the stream.
  const std::string bigImage = "\x1b*\x03\x80\x07"s + Columns(0x780, '\x5A');
  // The big image's 0x80 0x07 is 128 + 7 * 256 = 1920 columns, exactly eight inches at 240 per
  // inch. The download covers characters 0x41 and 0x42 with 12 bytes each, so 13 bytes stop inside
  // the second.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"text and feeds",
       "AB\r\n\x1b"
       "3\x05"
       "CD\x1bJ\x07"
       "E\f"s},
      {"long bit images", bigImage + "\r" + bigImage +
                              "\x1b^\x00\x02\x00"
                              "abcd"s},
      {"downloaded characters", "\x1b&\x00\x41\x42"s + Columns(24, '\x11') + "AB"},
      {"tab list and channels",
       "\x1b"
       "D\x02\x05\x00\tX\x1b"
       "B\x01\x02\x00Y"s},
      {"cut off in a bit image", "\n\x1bL\x0A\x00\x01\x02\x03"s},
      {"cut off in a download", "\x1b&\x00\x41\x42"s + Columns(13, '\x11')},
  };
  for (const auto& [what, stream] : cases) {
    // Held in a variable because Trickle keeps a span of the bytes, not a copy.
    const std::vector<std::uint8_t> bytes = Bytes(stream);
    const Printout whole = InterpretStream(bytes);
    // One byte a read cuts inside every command; 4096 is more than the longest stream here, 3,860
    // bytes, so only the reader's own buffer limits a read.
    for (std::size_t step : {1u, 2u, 3u, 7u, 4096u}) {
      SCOPED_TRACE(std::string(what) + ", " + std::to_string(step) + " bytes a read");
      Trickle source(bytes, step);
      Kept kept;
      const StreamSummary s = InterpretStream(source, kept);
      EXPECT_EQ(kept.out.dots, whole.dots);
      ASSERT_EQ(kept.out.glyphs.size(), whole.glyphs.size());
      for (std::size_t i = 0; i < whole.glyphs.size(); ++i) {
        EXPECT_EQ(kept.out.glyphs[i].at, whole.glyphs[i].at);
        EXPECT_EQ(kept.out.glyphs[i].code, whole.glyphs[i].code);
      }
      EXPECT_EQ(s.head, whole.head);
      EXPECT_EQ(s.cutOff, whole.cutOff);
      EXPECT_EQ(WarningLines(s), WarningLines(whole));
    }
  }
}

TEST(PrinterStream, RepeatedProblemsAreOneLineAKindWithTheirCount) {
  // 1,200 unknown commands, two bit images of an unknown density (their
  // one column each drawn), one left margin past the right one.
  std::string stream = "A";
  // The letter is byte 0 and these two-byte commands are bytes 1 to 2,400. The images, six bytes
  // each, then start at 2,401 and 2,407, and ESC l at 2,413.
  for (int i = 0; i < 1200; ++i) stream += "\x1b~";
  stream += "\x1b*\x09\x01\x00\x80\x1b*\x0C\x01\x00\x80\x1bl\xFF"s;
  const Printout p = InterpretStream(Bytes(stream));
  ASSERT_EQ(p.warnings.size(), 3u);
  EXPECT_EQ(p.warnings[0].count, 1200u);
  // A group's line quotes its first problem, so density 9 is named and 12 is not. A problem met
  // once has no count, and its offset no comma.
  EXPECT_EQ(WarningLines(p), (std::vector<std::string>{
                                 "1,200 unknown ESC commands, the first at byte 1: unknown "
                                 "command ESC 7E, skipped",
                                 "2 bit images of an unknown density, the first at byte 2,401: "
                                 "ESC \"*\" with unknown density 9, drawn at 60 dots per inch",
                                 "offset 2413: ESC \"l\" puts the left margin past the right "
                                 "one, skipped",
                             }));
}

TEST(PrinterStream, ThousandsAreSeparatedByCommas) {
  const std::vector<std::pair<std::uint64_t, std::string>> cases = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {41017, "41,017"}, {1234567, "1,234,567"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(Thousands(n), text) << n;
}

}  // namespace
}  // namespace printing
