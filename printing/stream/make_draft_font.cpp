// Build step: turns the drawing of the draft font (draft_font.txt) into the
// table draft_font.cpp compiles. Refuses a drawing that is incomplete or
// malformed, so a broken font fails the build instead of printing blanks.
#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int FontRows = 9;
constexpr int FontColumns = 5;
constexpr int First = 32;
constexpr int LastCode = 126;

struct FontError {
  int line;
  std::string text;
};

using Glyphs = std::array<std::optional<std::array<std::uint8_t, FontRows>>, LastCode - First + 1>;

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
      if (line.empty() || line[0] == '#') continue;
      if (line.size() != 3 || line[0] != '[' || line[2] != ']') {
        throw FontError{lineNumber, "expected a header [c]"};
      }
      current = static_cast<unsigned char>(line[1]);
      if (current < First || current > LastCode) throw FontError{lineNumber, "not printable ASCII"};
      if (glyphs[current - First]) throw FontError{lineNumber, "character drawn twice"};
      row = 0;
      rows = {};
      continue;
    }
    if (line.size() != FontColumns || line.find_first_not_of("#.") != std::string::npos) {
      throw FontError{lineNumber, "a row is 5 of '#' or '.'"};
    }
    std::uint8_t bits = 0;
    for (char c : line) bits = static_cast<std::uint8_t>((bits << 1) | (c == '#' ? 1 : 0));
    rows[row++] = bits;
    if (row == FontRows) {
      glyphs[current - First] = rows;
      current = -1;
    }
  }
  if (current >= 0) throw FontError{lineNumber, "the last character has fewer than 9 rows"};
  for (int c = First; c <= LastCode; ++c) {
    if (!glyphs[c - First]) {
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
    glyphs = ParseFont(in);
  } catch (const FontError& e) {
    std::cerr << argv[1] << ":" << e.line << ": " << e.text << "\n";
    return 1;
  }
  std::ofstream out(argv[2]);
  out << "// Generated from draft_font.txt by tessivo_make_draft_font; edit the drawing.\n";
  for (int c = First; c <= LastCode; ++c) {
    out << "{{";
    const auto& rows = *glyphs[c - First];
    for (int r = 0; r < FontRows; ++r) out << (r ? ", " : "") << static_cast<int>(rows[r]);
    out << "}},  // " << c << "\n";
  }
  out.close();
  if (!out) {
    std::cerr << argv[2] << ": cannot be written\n";
    return 2;
  }
  return 0;
}
