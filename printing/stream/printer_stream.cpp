#include "printing/stream/printer_stream.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

namespace printing {
namespace {

namespace ctl {
inline constexpr std::uint8_t NUL = 0x00, BS = 0x08, HT = 0x09, LF = 0x0A, VT = 0x0B, FF = 0x0C,
                              CR = 0x0D, SO = 0x0E, SI = 0x0F, DC2 = 0x12, DC4 = 0x14, ESC = 0x1B,
                              DEL = 0x7F;
}

// Column width of each graphics density of ESC "*", in 1/720 inch.
constexpr std::array<std::int64_t, 8> DensityColumnX = {12, 6, 6, 3, 9, 10, 8, 5};
constexpr int MaxTabs = 32;
// The bit-image commands whose density ESC "?" may change, in the order of
// Settings::reassigned.
constexpr std::string_view Reassignable = "KLYZ";
// Commands that change the look of the text (bold, italic, underline, the
// character set...) but not where anything goes: the preview skips them.
constexpr std::string_view LookSettings = "EFGH45TO<6789#=>";
// The last one, 19 hexadecimal, is ESC EM: the sheet feeder.
constexpr std::string_view LookSettingsWithValue = "-SUsxkpRtIma/qir%N\x19";

std::string Hex(std::uint8_t b) {
  char hex[4];
  std::snprintf(hex, sizeof hex, "%02X", b);
  return hex;
}

// ESC "L" for a letter, ESC 19 (hexadecimal) for a byte that does not print,
// so a warning never sends control bytes to the user's terminal.
std::string CommandName(std::uint8_t cmd) {
  if (cmd > 0x20 && cmd < 0x7F) return std::string("ESC \"") + static_cast<char>(cmd) + '"';
  return "ESC " + Hex(cmd);
}

// Everything ESC "@" puts back to the power-on state.
struct Settings {
  std::int64_t lineSpacing = UnitsPerInchY / 6;
  std::int64_t pageLength = 11 * UnitsPerInchY;
  std::int64_t leftMargin = 0;
  std::int64_t rightMargin = PaperWidthX;
  bool elite = false;      // 12 characters per inch
  bool fifteen = false;    // 15 characters per inch
  bool condensed = false;  // about 17 characters per inch
  bool doubleWidth = false;
  std::int64_t extraSpace = 0;  // added after every character
  std::vector<int> tabColumns = {8, 16, 24, 32, 40, 48, 56, 64, 72, 80};
  // Densities ESC "K", "L", "Y" and "Z" stand for.
  std::array<int, 4> reassigned = {0, 1, 2, 3};
};

// The stream a buffer at a time. A command looks ahead at most a few
// kilobytes (ESC "&"), so the buffer never holds more than one chunk of
// the job beside what is left of the last.
class Reader {
 public:
  explicit Reader(ByteSource& source) : source_(source), buffer_(ChunkSize) {}

  // At least `count` bytes are ready; false at the end of the stream.
  bool Ensure(std::size_t count) {
    if (end_ - pos_ >= count) return true;
    if (done_) return false;
    if (pos_ > 0) {
      std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(pos_),
                buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
      base_ += pos_;
      end_ -= pos_;
      pos_ = 0;
    }
    if (buffer_.size() < count) buffer_.resize(count);
    while (end_ < count && !done_) {
      const std::size_t got = source_.Read(buffer_.data() + end_, buffer_.size() - end_);
      if (got == 0) done_ = true;
      end_ += got;
    }
    return end_ >= count;
  }
  std::uint8_t Next() { return buffer_[pos_++]; }  // after Ensure
  void Skip(std::size_t count) { pos_ += count; }  // after Ensure(count)
  // The rest is not looked at: only called once the stream has ended.
  void Drop() { pos_ = end_; }
  std::size_t Offset() const { return base_ + pos_; }
  std::size_t Left() const { return end_ - pos_; }

 private:
  static constexpr std::size_t ChunkSize = 64 * 1024;
  ByteSource& source_;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0, end_ = 0;
  std::size_t base_ = 0;  // offset in the stream of buffer_[0]
  bool done_ = false;
};

class Interpreter {
 public:
  Interpreter(ByteSource& source, MarkSink& sink) : in_(source), sink_(sink) {}

  StreamSummary Run() {
    while (in_.Ensure(1)) Step();
    out_.paperLength = std::max(lowest_, out_.head.y);
    return std::move(out_);
  }

 private:
  Reader in_;
  MarkSink& sink_;
  StreamSummary out_;
  Settings set_;
  bool lineDoubleWidth_ = false;  // SO lasts until the line ends
  std::int64_t lowest_ = 0;

  Position& head() { return out_.head; }

  // The text is made only for the first warning of its kind.
  template <typename Text>
  void Warn(WarningKind kind, std::size_t offset, Text&& text) {
    if (CountWarning(out_, kind, offset)) out_.warnings.back().text = text();
  }

  // The command at `start` needs `count` more bytes; a stream that ends
  // first is cut off and the rest is not looked at.
  bool Need(std::size_t count, std::size_t start, std::string_view name) {
    if (in_.Ensure(count)) return true;
    Warn(WarningKind::CutOff, start, [&] { return "the stream ends inside " + std::string(name); });
    out_.cutOff = true;
    in_.Drop();
    return false;
  }

  std::uint8_t Next() { return in_.Next(); }

  std::int64_t PitchCell() const {
    if (set_.elite) return UnitsPerInchX / 12;
    if (set_.fifteen) return UnitsPerInchX / 15;
    if (set_.condensed) return UnitsPerInchX * 7 / 120;
    return PicaCellX;
  }

  std::int64_t CharacterCell() const {
    std::int64_t w = PitchCell();
    if (set_.doubleWidth || lineDoubleWidth_) w *= 2;
    return w + set_.extraSpace;
  }

  void CarriageReturn() {
    head().x = set_.leftMargin;
    lineDoubleWidth_ = false;
  }

  void Feed(std::int64_t amount) { head().y = std::max<std::int64_t>(0, head().y + amount); }

  void LineFeed() {
    Feed(set_.lineSpacing);
    CarriageReturn();
  }

  void FormFeed() {
    const std::int64_t page = set_.pageLength;
    head().y = (head().y / page + 1) * page;
    CarriageReturn();
  }

  void Mark(Position p, std::int64_t height) { lowest_ = std::max(lowest_, p.y + height); }

  void PrintCharacter(std::uint8_t code) {
    const std::int64_t w = CharacterCell();
    // A full line is printed and the paper fed, as the printer's buffer does.
    if (head().x + w > set_.rightMargin && head().x > set_.leftMargin) LineFeed();
    const std::int64_t width = CharacterCell();  // the line end ended SO
    sink_.Character({head(), width, code});
    Mark(head(), 9 * NeedlePitchY);
    head().x += width;
  }

  void Tab() {
    const std::int64_t w = CharacterCell();
    for (int column : set_.tabColumns) {
      const std::int64_t x = set_.leftMargin + column * w;
      if (x > head().x) {
        if (x <= set_.rightMargin) head().x = x;
        return;
      }
    }
  }

  void Backspace() { head().x = std::max(set_.leftMargin, head().x - CharacterCell()); }

  // Bit image: `bytesPerColumn` is 1 for the eight upper needles, 2 for
  // ESC "^", whose second byte carries the ninth needle in its top bit.
  void Graphics(std::size_t start, std::string_view name, std::int64_t columnX,
                std::size_t bytesPerColumn) {
    if (!Need(2, start, name)) return;
    const std::size_t n1 = Next();
    const std::size_t columns = n1 + 256 * std::size_t{Next()};
    std::size_t present = 0;
    bool dropped = false;
    for (; present < columns && in_.Ensure(bytesPerColumn); ++present) {
      const std::uint8_t upper = Next();
      const std::uint8_t ninth = bytesPerColumn == 2 ? Next() : 0;
      if (head().x + columnX > set_.rightMargin) {
        dropped = dropped || upper != 0 || (ninth & 0x80) != 0;
      } else {
        for (int needle = 0; needle < 8; ++needle) {
          if (upper & (0x80 >> needle)) StrikeNeedle(needle);
        }
        if (ninth & 0x80) StrikeNeedle(8);
      }
      head().x += columnX;
    }
    head().x = std::min(head().x, set_.rightMargin);
    if (dropped)
      Warn(WarningKind::PastMargin, start,
           [&] { return std::string(name) + " reaches past the right margin; the rest is lost"; });
    if (present < columns) {
      Warn(WarningKind::CutOff, start, [&] {
        return "the stream ends inside " + std::string(name) + " after " + std::to_string(present) +
               " of " + std::to_string(columns) + " columns";
      });
      out_.cutOff = true;
      in_.Drop();
    }
  }

  void StrikeNeedle(int needle) {
    const Position p{head().x, head().y + needle * NeedlePitchY};
    sink_.Dot(p);
    Mark(p, NeedlePitchY);
  }

  void Density(std::size_t start, std::string_view name, int mode) {
    if (mode < 0 || mode >= static_cast<int>(DensityColumnX.size())) {
      // The length is known even when the density is not: one byte a column.
      Warn(WarningKind::UnknownDensity, start, [&] {
        return std::string(name) + " with unknown density " + std::to_string(mode) +
               ", drawn at 60 dots per inch";
      });
      mode = 0;
    }
    Graphics(start, name, DensityColumnX[static_cast<std::size_t>(mode)], 1);
  }

  // Skips a list that ends with a NUL byte (tab stops and channels).
  bool SkipList(std::size_t start, std::string_view name, std::vector<int>* into) {
    while (true) {
      if (!Need(1, start, name)) return false;
      const std::uint8_t b = Next();
      if (b == ctl::NUL) return true;
      if (into && into->size() < MaxTabs) into->push_back(b);
    }
  }

  void Escape(std::size_t start) {
    if (!Need(1, start, "an ESC command")) return;
    const std::uint8_t cmd = Next();
    // Named only when a message needs it: a job is mostly commands.
    auto param = [&](std::size_t count) {
      return in_.Left() >= count || Need(count, start, CommandName(cmd));
    };

    switch (cmd) {
      case '@':
        set_ = Settings{};
        CarriageReturn();
        return;
      case '0':
        set_.lineSpacing = UnitsPerInchY / 8;
        return;
      case '1':
        set_.lineSpacing = 7 * NeedlePitchY;
        return;
      case '2':
        set_.lineSpacing = UnitsPerInchY / 6;
        return;
      case '3':
        if (param(1)) set_.lineSpacing = Next();
        return;
      case 'A':
        if (param(1)) set_.lineSpacing = Next() * NeedlePitchY;
        return;
      case 'J':
        if (param(1)) Feed(Next());
        return;
      case 'j':
        if (param(1)) Feed(-std::int64_t{Next()});
        return;
      case 'C': {
        if (!param(1)) return;
        const std::uint8_t lines = Next();
        if (lines != 0) {
          set_.pageLength = lines * set_.lineSpacing;
        } else if (param(1)) {
          const std::uint8_t inches = Next();
          if (inches != 0) set_.pageLength = inches * UnitsPerInchY;
        }
        if (set_.pageLength <= 0) set_.pageLength = 11 * UnitsPerInchY;
        return;
      }
      case 'K':
      case 'L':
      case 'Y':
      case 'Z':
        Density(start, CommandName(cmd),
                set_.reassigned[Reassignable.find(static_cast<char>(cmd))]);
        return;
      case '*':
        if (param(1)) Density(start, CommandName(cmd), Next());
        return;
      case '^':
        if (param(1)) Graphics(start, CommandName(cmd), Next() == 0 ? 12 : 6, 2);
        return;
      case '?': {
        if (!param(2)) return;
        const std::uint8_t which = Next();
        const std::uint8_t mode = Next();
        const auto at = Reassignable.find(static_cast<char>(which));
        if (at == std::string_view::npos || mode >= DensityColumnX.size()) {
          Warn(WarningKind::BadDensityChange, start, [] {
            return "ESC \"?\" with a command or density this printer does not have, skipped";
          });
        } else {
          set_.reassigned[at] = mode;
        }
        return;
      }
      case '$':
        if (param(2)) {
          const std::int64_t n = Next();
          const std::int64_t x = set_.leftMargin + (n + 256 * std::int64_t{Next()}) * 12;
          if (x <= set_.rightMargin) head().x = x;
        }
        return;
      case '\\':
        if (param(2)) {
          const std::uint16_t lo = Next();
          const auto n = static_cast<std::int16_t>(lo | (std::uint16_t{Next()} << 8));
          head().x = std::clamp(head().x + n * std::int64_t{6}, set_.leftMargin, set_.rightMargin);
        }
        return;
      case 'l':
        if (param(1)) {
          const std::int64_t x = Next() * PitchCell();
          if (x < set_.rightMargin)
            set_.leftMargin = x;
          else
            Warn(WarningKind::BadLeftMargin, start,
                 [] { return "ESC \"l\" puts the left margin past the right one, skipped"; });
        }
        return;
      case 'Q':
        if (param(1)) {
          const std::int64_t x = std::min(Next() * PitchCell(), PaperWidthX);
          if (x > set_.leftMargin)
            set_.rightMargin = x;
          else
            Warn(WarningKind::BadRightMargin, start,
                 [] { return "ESC \"Q\" puts the right margin before the left one, skipped"; });
        }
        return;
      case 'D':
        set_.tabColumns.clear();
        SkipList(start, CommandName(cmd), &set_.tabColumns);
        std::sort(set_.tabColumns.begin(), set_.tabColumns.end());
        return;
      case 'B':
        SkipList(start, CommandName(cmd), nullptr);
        return;
      case 'b':
        if (param(1)) {
          Next();
          SkipList(start, CommandName(cmd), nullptr);
        }
        return;
      case 'f':
        if (param(2)) {
          const std::uint8_t vertical = Next();
          const std::uint8_t count = Next();
          for (int i = 0; i < count; ++i) {
            if (vertical)
              LineFeed();
            else
              head().x = std::min(head().x + CharacterCell(), set_.rightMargin);
          }
        }
        return;
      case 'M':
        set_.elite = true;
        return;
      case 'P':
        set_.elite = set_.fifteen = false;
        return;
      case 'g':
        set_.fifteen = true;
        return;
      case ctl::SI:
        set_.condensed = true;
        return;
      case ctl::SO:
        lineDoubleWidth_ = true;
        return;
      case 'W':
        if (param(1)) {
          const std::uint8_t n = Next();
          set_.doubleWidth = n == 1 || n == '1';
        }
        return;
      case '!':
        if (param(1)) {
          const std::uint8_t n = Next();
          set_.elite = (n & 0x01) != 0;
          set_.condensed = (n & 0x04) != 0;
          set_.doubleWidth = (n & 0x20) != 0;
          set_.fifteen = false;
        }
        return;
      case ' ':
        if (param(1)) set_.extraSpace = Next() * std::int64_t{6};
        return;
      case '&': {
        // Characters of its own for the printer's memory, 12 bytes each.
        if (!param(3)) return;
        Next();
        const int first = Next();
        const int last = Next();
        if (last >= first) {
          const auto size = static_cast<std::size_t>(last - first + 1) * 12;
          if (param(size)) in_.Skip(size);
        }
        return;
      }
      case ':':
        if (param(3)) in_.Skip(3);
        return;
      case 'e':
        if (param(2)) in_.Skip(2);
        return;
      default:
        if (LookSettings.find(static_cast<char>(cmd)) != std::string_view::npos) return;
        if (LookSettingsWithValue.find(static_cast<char>(cmd)) != std::string_view::npos) {
          if (param(1)) in_.Skip(1);
          return;
        }
        Warn(WarningKind::UnknownCommand, start,
             [&] { return "unknown command ESC " + Hex(cmd) + ", skipped"; });
        return;
    }
  }

  void Step() {
    const std::size_t start = in_.Offset();
    sink_.commandOffset = start;
    const std::uint8_t b = Next();
    switch (b) {
      case ctl::CR:
        CarriageReturn();
        return;
      case ctl::LF:
      case ctl::VT:
        LineFeed();
        return;
      case ctl::FF:
        FormFeed();
        return;
      case ctl::BS:
        Backspace();
        return;
      case ctl::HT:
        Tab();
        return;
      case ctl::SO:
        lineDoubleWidth_ = true;
        return;
      case ctl::DC4:
        lineDoubleWidth_ = false;
        return;
      case ctl::SI:
        set_.condensed = true;
        return;
      case ctl::DC2:
        set_.condensed = false;
        return;
      case ctl::ESC:
        Escape(start);
        return;
      case ctl::DEL:
        return;
      default:
        // Other control bytes (NUL, BEL, DC1, DC3, CAN) leave no mark.
        if (b >= 0x20) PrintCharacter(b);
        return;
    }
  }
};

}  // namespace

bool CountWarning(StreamSummary& summary, WarningKind kind, std::size_t offset) {
  for (Warning& w : summary.warnings) {
    if (w.kind == kind) {
      ++w.count;
      return false;
    }
  }
  summary.warnings.push_back({offset, {}, kind, 1});
  return true;
}

void AddWarning(StreamSummary& summary, WarningKind kind, std::size_t offset, std::string text) {
  if (CountWarning(summary, kind, offset)) summary.warnings.back().text = std::move(text);
}

std::string Thousands(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::vector<std::string> WarningLines(const StreamSummary& summary) {
  // What many of a kind are called: the first's own text says which it was.
  static constexpr std::array<std::string_view, WarningKinds> Many = {
      "places where the stream ends inside a command",
      "unknown ESC commands",
      "bit images of an unknown density",
      "bit images reaching past the right margin",
      "ESC \"?\" commands this printer cannot follow",
      "left margins past the right one",
      "right margins before the left one",
      "marks fed back onto a page already drawn",
  };
  std::vector<std::string> lines;
  for (const Warning& w : summary.warnings) {
    if (w.count == 1) {
      lines.push_back("offset " + std::to_string(w.offset) + ": " + w.text);
    } else {
      lines.push_back(Thousands(w.count) + " " +
                      std::string(Many[static_cast<std::size_t>(w.kind)]) + ", the first at byte " +
                      Thousands(w.offset) + ": " + w.text);
    }
  }
  return lines;
}

std::size_t SpanSource::Read(std::uint8_t* into, std::size_t size) {
  const std::size_t n = std::min(size, bytes_.size());
  std::copy_n(bytes_.begin(), n, into);
  bytes_ = bytes_.subspan(n);
  return n;
}

StreamSummary InterpretStream(ByteSource& source, MarkSink& sink) {
  return Interpreter(source, sink).Run();
}

StreamSummary InterpretStream(std::span<const std::uint8_t> stream, MarkSink& sink) {
  SpanSource source(stream);
  return InterpretStream(source, sink);
}

Printout InterpretStream(std::span<const std::uint8_t> stream) {
  struct Keep final : MarkSink {
    Printout& out;
    explicit Keep(Printout& o) : out(o) {}
    void Dot(Position at) override { out.dots.push_back(at); }
    void Character(const Glyph& glyph) override { out.glyphs.push_back(glyph); }
  };
  Printout printout;
  Keep keep(printout);
  static_cast<StreamSummary&>(printout) = InterpretStream(stream, keep);
  return printout;
}

}  // namespace printing
