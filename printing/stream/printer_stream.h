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

// What can be wrong in a stream. Each kind is told once, with how often it
// came: a stream of a million unknown commands costs one line, not a
// million, in memory and in the log.
enum class WarningKind : int {
  CutOff,            // the stream ends inside a command
  UnknownCommand,    // an ESC command this printer does not have
  UnknownDensity,    // a bit image of a density it does not have
  PastMargin,        // a bit image reaching past the right margin
  BadDensityChange,  // ESC "?" naming a command or density it does not have
  BadLeftMargin,
  BadRightMargin,
  FedBack,  // marks fed back onto a page already drawn (not the interpreter's own)
};
inline constexpr int WarningKinds = 8;

struct Warning {
  std::size_t offset = 0;  // of the first byte of the first command concerned
  std::string text;        // of the first
  WarningKind kind = WarningKind::UnknownCommand;
  std::uint64_t count = 1;  // how many of its kind the stream held
};

// What a stream did besides its marks.
struct StreamSummary {
  std::vector<Warning> warnings;  // one a kind, in the order each kind first came
  Position head;                  // where the stream left the print head
  std::int64_t paperLength = 0;   // down to the head or the lowest mark, whichever is further
  bool cutOff = false;            // the stream ends inside a command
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
  // The offset of the command that makes the marks now coming, for a
  // sink's own warnings.
  std::size_t commandOffset = 0;

 protected:
  ~MarkSink() = default;
};

// Counts one warning of `kind` at `offset`; true when it is the first of its
// kind, whose text the caller then sets (so that a repeated warning costs
// no text).
bool CountWarning(StreamSummary& summary, WarningKind kind, std::size_t offset);
void AddWarning(StreamSummary& summary, WarningKind kind, std::size_t offset, std::string text);

// The warnings as lines for the user: "offset 12: unknown command ESC 99,
// skipped" for a kind that came once, "41,017 unknown ESC commands, the
// first at byte 1,234: unknown command ESC 99, skipped" for one that came
// more often.
std::vector<std::string> WarningLines(const StreamSummary& summary);

// A number with a comma between thousands, as the warning lines give it.
std::string Thousands(std::uint64_t n);

// Where the bytes of a job come from, read once from the start to the end.
class ByteSource {
 public:
  // Up to `size` bytes into `into`; 0 at the end (or after a failure).
  virtual std::size_t Read(std::uint8_t* into, std::size_t size) = 0;
  // A read failed (not the end of the bytes).
  virtual bool Failed() const { return false; }

 protected:
  ~ByteSource() = default;
};

// A source that can be read again from its start: a job is read twice,
// once to measure it and once to draw it.
class JobSource : public ByteSource {
 public:
  virtual bool Rewind() = 0;

 protected:
  ~JobSource() = default;
};

// The bytes of a span.
class SpanSource final : public JobSource {
 public:
  explicit SpanSource(std::span<const std::uint8_t> bytes) : all_(bytes), bytes_(bytes) {}
  std::size_t Read(std::uint8_t* into, std::size_t size) override;
  bool Rewind() override {
    bytes_ = all_;
    return true;
  }

 private:
  std::span<const std::uint8_t> all_, bytes_;
};

// The stream read as it comes, a buffer at a time: a job of any length
// costs the same memory.
StreamSummary InterpretStream(ByteSource& source, MarkSink& sink);
StreamSummary InterpretStream(std::span<const std::uint8_t> stream, MarkSink& sink);

// Every mark of the stream, kept.
Printout InterpretStream(std::span<const std::uint8_t> stream);

}  // namespace printing
