// Build step: turns the drawing of the draft font (draft_font.txt) into the
// table draft_font.cpp compiles. Refuses a drawing that is incomplete or
// malformed, so a broken font fails the build instead of printing blanks.
#include <array>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

// The same 9 by 5 as GlyphRowCount and GlyphColumns in draft_font.h, which is not included here,
// so a change must be made in both places.
constexpr int FontRows = 9;
constexpr int FontColumns = 5;
// Tables are indexed by code minus First, which gives 224 entries for 0x20 to 0xFF.
constexpr int First = 0x20;
constexpr int LastCode = 0xFF;
constexpr int Del = 0x7F;  // a control: its place in the table stays blank

// Thrown by the parser and caught in main, which prints it as file:line: text.
struct FontError {
  int line;
  std::string text;
};

using Glyphs = std::array<std::optional<std::array<std::uint8_t, FontRows>>, LastCode - First + 1>;

// [c] for printable ASCII, [HH name] for any code, in hex (name is free).
int HeaderCode(const std::string& line, int lineNumber) {
  if (line.size() < 3 || line.front() != '[' || line.back() != ']') {
    throw FontError{lineNumber, "expected a header [c] or [HH name]"};
  }
  int code = -1;
  // Length is tested first, so "[ ]" is the space and "[]]" is the closing bracket itself.
  if (line.size() == 3) {
    code = static_cast<unsigned char>(line[1]);
    if (code > 0x7E) throw FontError{lineNumber, "[c] is for printable ASCII; write [HH name]"};
  } else if (line.size() > 4 && std::isxdigit(static_cast<unsigned char>(line[1])) &&
             std::isxdigit(static_cast<unsigned char>(line[2])) && line[3] == ' ') {
    // "[41 A]" gives 0x41, which is 65. Both digits were checked above, so stoi cannot throw.
    code = std::stoi(line.substr(1, 2), nullptr, 16);
  } else {
    throw FontError{lineNumber, "expected a header [c] or [HH name]"};
  }
  if (code < First || code == Del) throw FontError{lineNumber, "a control code has no drawing"};
  return code;
}

// Alternates between two states: with `current` negative it waits for a header, otherwise it takes
// exactly 9 rows for that code. The result has a drawing for every code from First to LastCode
// except Del.
Glyphs ParseFont(std::istream& in) {
  Glyphs glyphs;
  std::string line;
  int lineNumber = 0;
  int current = -1;  // code of the character being drawn
  int row = 0;
  std::array<std::uint8_t, FontRows> rows{};
  while (std::getline(in, line)) {
    ++lineNumber;
    if (current < 0) {
      // Blank lines and comments are allowed only between characters, because inside one a leading
      // '#' is a dot.
      if (line.empty() || line[0] == '#') continue;
      current = HeaderCode(line, lineNumber);
      if (glyphs[current - First]) throw FontError{lineNumber, "character drawn twice"};
      row = 0;
      rows = {};
      continue;
    }
    if (line.size() != FontColumns || line.find_first_not_of("#.") != std::string::npos) {
      throw FontError{lineNumber, "a row is 5 of '#' or '.'"};
    }
    std::uint8_t bits = 0;
    // The first character ends up in bit 4, as GlyphRows expects: ".###." becomes 01110, which is
    // 14.
    for (char c : line) bits = static_cast<std::uint8_t>((bits << 1) | (c == '#' ? 1 : 0));
    rows[row++] = bits;
    if (row == FontRows) {
      glyphs[current - First] = rows;
      current = -1;
    }
  }
  if (current >= 0) throw FontError{lineNumber, "the last character has fewer than 9 rows"};
  // A missing character is noticed only after the whole file is read, so the error carries the
  // number of the last line.
  for (int c = First; c <= LastCode; ++c) {
    if (c != Del && !glyphs[c - First]) {
      throw FontError{lineNumber, "character " + std::to_string(c) + " is not drawn"};
    }
  }
  return glyphs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: tessivo_make_draft_font FONT.txt OUT.inc\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 2;
  }
  Glyphs glyphs;
  try {
    // Parsing finishes before the output is opened, so a malformed drawing leaves an earlier
    // output file untouched. That case exits with 1; usage and file errors exit with 2.
    glyphs = ParseFont(in);
  } catch (const FontError& e) {
    std::cerr << argv[1] << ":" << e.line << ": " << e.text << "\n";
    return 1;
  }
  std::ofstream out(argv[2]);
  out << "// Generated from draft_font.txt by tessivo_make_draft_font; edit the drawing.\n";
  for (int c = First; c <= LastCode; ++c) {
    out << "{{";
    // Only Del is still empty here, and it gets nine zero rows so that later codes keep their
    // index.
    const auto rows = glyphs[c - First].value_or(std::array<std::uint8_t, FontRows>{});
    // Without the cast a uint8_t would be written as a character, not a number.
    for (int r = 0; r < FontRows; ++r) out << (r ? ", " : "") << static_cast<int>(rows[r]);
    // Back to decimal at once, or the next entry's row 14 would come out as "e".
    out << "}},  // 0x" << std::hex << c << std::dec << "\n";
  }
  // Closing flushes the last bytes, so the test below also catches a late write error, as well as
  // a failed open.
  out.close();
  if (!out) {
    std::cerr << argv[2] << ": cannot be written\n";
    return 2;
  }
  return 0;
}
