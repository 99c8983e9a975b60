// The bytes of a frame, with xterm's strings: the cursor reaches each run
// by the shortest move from where the terminal's cursor is known to be.
#include "platform/terminal/terminal_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/printable_bytes.h"

namespace platform {
namespace {

TerminalStrings Xterm() {
  TerminalStrings t;
  t.cup = "\x1b[%i%p1%d;%p2%dH";
  t.clear = "\x1b[H\x1b[2J";
  t.hpa = "\x1b[%i%p1%dG";
  t.vpa = "\x1b[%i%p1%dd";
  t.cuf = "\x1b[%p1%dC";
  t.cub = "\x1b[%p1%dD";
  t.cud = "\x1b[%p1%dB";
  t.cuu = "\x1b[%p1%dA";
  t.cuf1 = "\x1b[C";
  t.cub1 = "\b";
  t.cuu1 = "\x1b[A";
  t.sgr0 = "\x1b(B\x1b[m";
  t.setaf = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  t.setab = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
  t.civis = "\x1b[?25l";
  t.cnorm = "\x1b[?12l\x1b[?25h";
  t.autoMargins = true;
  t.eatNewline = true;
  t.colours = 256;
  return t;
}

struct CellRun {
  int row, col;
  std::string text;
};

std::string Frame(TerminalOutput& out, const std::vector<CellRun>& runs) {
  for (const CellRun& r : runs) {
    std::vector<Cell> cells;
    for (const char c : r.text) cells.push_back(Cell{static_cast<std::uint8_t>(c), 0x07});
    out.Cells(r.row, r.col, cells);
  }
  return out.Take();
}

TEST(TerminalOutput, EachRunIsReachedByTheShortestMove) {
  struct Case {
    const char* what;
    std::vector<CellRun> before;  // a frame already sent: the pen is known
    std::vector<CellRun> runs;
    std::string bytes;
  };
  const Case cases[] = {
      {"same row, further on", {{4, 9, "a"}}, {{4, 30, "b"}}, "\x1b[31Gb"},
      {"one column on", {{4, 9, "a"}}, {{4, 11, "b"}}, "\x1b[Cb"},
      {"the row below, one back", {{4, 9, "a"}}, {{5, 9, "b"}}, "\x1b[6d\bb"},
      {"many rows below, one back", {{4, 9, "a"}}, {{14, 9, "b"}}, "\x1b[15d\bb"},
      {"a move to the place as short", {{4, 8, "ab"}}, {{5, 8, "cd"}}, "\x1b[6;9Hcd"},
      {"rows up, same column", {{9, 9, "a"}}, {{2, 10, "b"}}, "\x1b[3db"},
      {"elsewhere", {{4, 9, "a"}}, {{20, 60, "b"}}, "\x1b[21;61Hb"},
      {"after the last column: not known", {{4, 78, "ab"}}, {{5, 0, "c"}}, "\x1b[6;1Hc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalOutput out(Xterm(), true);
    Frame(out, c.before);
    const std::string bytes = Frame(out, c.runs);
    EXPECT_EQ(bytes, c.bytes) << testsupport::PrintableBytes(bytes);
    // A line feed may reach the screen as a carriage return and a line feed.
    EXPECT_EQ(bytes.find('\n'), std::string::npos) << testsupport::PrintableBytes(bytes);
  }
}

}  // namespace
}  // namespace platform
