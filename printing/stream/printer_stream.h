// What an Epson 9-pin printer makes of a byte stream: the dots it strikes,
// the characters it prints, and where it gives up. Pure: no drawing, no files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace printing {

// Positions on the paper. Across: 1/720 inch, the finest step every graphics
// density divides (60, 72, 80, 90, 120, 144 and 240 dots per inch). Down:
// 1/216 inch, the finest paper feed. Both count from the top left corner of
// the first page.
inline constexpr std::int64_t UnitsPerInchX = 720;
inline constexpr std::int64_t UnitsPerInchY = 216;
inline constexpr std::int64_t NeedlePitchY = UnitsPerInchY / 72;  // needles are 1/72 inch apart
inline constexpr std::int64_t PaperWidthX = 8 * UnitsPerInchX;
inline constexpr std::int64_t PicaCellX = UnitsPerInchX / 10;  // 10 characters per inch

struct Position {
  std::int64_t x = 0;
  std::int64_t y = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// One character as printed: the top left of its cell (y is the top needle)
// and the width of the cell, which the pitch and double width decide.
struct Glyph {
  Position at;
  std::int64_t width = PicaCellX;
  unsigned char code = ' ';
};

struct Warning {
  std::size_t offset = 0;  // of the first byte of the command concerned
  std::string text;
};

// What a stream did besides its marks.
struct StreamSummary {
  std::vector<Warning> warnings;
  Position head;                 // where the stream left the print head
  std::int64_t paperLength = 0;  // down to the head or the lowest mark, whichever is further
  bool cutOff = false;           // the stream ends inside a command
};

struct Printout : StreamSummary {
  std::vector<Position> dots;  // top left of each needle strike
  std::vector<Glyph> glyphs;
};

// Takes each mark as the printer makes it, in stream order, so a long job
// need not be held whole.
class MarkSink {
 public:
  virtual void Dot(Position at) = 0;
  virtual void Character(const Glyph& glyph) = 0;

 protected:
  ~MarkSink() = default;
};

StreamSummary InterpretStream(std::span<const std::uint8_t> stream, MarkSink& sink);

// Every mark of the stream, kept.
Printout InterpretStream(std::span<const std::uint8_t> stream);

}  // namespace printing
