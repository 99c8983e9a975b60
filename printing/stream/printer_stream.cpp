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

class Interpreter {
 public:
  Interpreter(std::span<const std::uint8_t> stream, MarkSink& sink) : in_(stream), sink_(sink) {}

  StreamSummary Run() {
    while (pos_ < in_.size()) Step();
    out_.paperLength = std::max(lowest_, out_.head.y);
    return std::move(out_);
  }

 private:
  std::span<const std::uint8_t> in_;
  MarkSink& sink_;
  std::size_t pos_ = 0;
  StreamSummary out_;
  Settings set_;
  bool lineDoubleWidth_ = false;  // SO lasts until the line ends
  std::int64_t lowest_ = 0;

  Position& head() { return out_.head; }

  void Warn(std::size_t offset, std::string text) {
    out_.warnings.push_back({offset, std::move(text)});
  }

  // The command at `start` needs `count` more bytes; a stream that ends
  // first is cut off and the rest is not looked at.
  bool Need(std::size_t count, std::size_t start, std::string_view name) {
    if (in_.size() - pos_ >= count) return true;
    Warn(start, "the stream ends inside " + std::string(name));
    out_.cutOff = true;
    pos_ = in_.size();
    return false;
  }

  std::uint8_t Next() { return in_[pos_++]; }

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
    const std::size_t present = std::min(columns, (in_.size() - pos_) / bytesPerColumn);
    bool dropped = false;
    for (std::size_t c = 0; c < present; ++c) {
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
      Warn(start, std::string(name) + " reaches past the right margin; the rest is lost");
    if (present < columns) {
      Warn(start, "the stream ends inside " + std::string(name) + " after " +
                      std::to_string(present) + " of " + std::to_string(columns) + " columns");
      out_.cutOff = true;
      pos_ = in_.size();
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
      Warn(start, std::string(name) + " with unknown density " + std::to_string(mode) +
                      ", drawn at 60 dots per inch");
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
    const std::string name = CommandName(cmd);
    auto param = [&](std::size_t count) { return Need(count, start, name); };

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
        Density(start, name, set_.reassigned[Reassignable.find(static_cast<char>(cmd))]);
        return;
      case '*':
        if (param(1)) Density(start, name, Next());
        return;
      case '^':
        if (param(1)) Graphics(start, name, Next() == 0 ? 12 : 6, 2);
        return;
      case '?': {
        if (!param(2)) return;
        const std::uint8_t which = Next();
        const std::uint8_t mode = Next();
        const auto at = Reassignable.find(static_cast<char>(which));
        if (at == std::string_view::npos || mode >= DensityColumnX.size()) {
          Warn(start, "ESC \"?\" with a command or density this printer does not have, skipped");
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
            Warn(start, "ESC \"l\" puts the left margin past the right one, skipped");
        }
        return;
      case 'Q':
        if (param(1)) {
          const std::int64_t x = std::min(Next() * PitchCell(), PaperWidthX);
          if (x > set_.leftMargin)
            set_.rightMargin = x;
          else
            Warn(start, "ESC \"Q\" puts the right margin before the left one, skipped");
        }
        return;
      case 'D':
        set_.tabColumns.clear();
        SkipList(start, name, &set_.tabColumns);
        std::sort(set_.tabColumns.begin(), set_.tabColumns.end());
        return;
      case 'B':
        SkipList(start, name, nullptr);
        return;
      case 'b':
        if (param(1)) {
          Next();
          SkipList(start, name, nullptr);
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
          if (param(size)) pos_ += size;
        }
        return;
      }
      case ':':
        if (param(3)) pos_ += 3;
        return;
      case 'e':
        if (param(2)) pos_ += 2;
        return;
      default:
        if (LookSettings.find(static_cast<char>(cmd)) != std::string_view::npos) return;
        if (LookSettingsWithValue.find(static_cast<char>(cmd)) != std::string_view::npos) {
          if (param(1)) pos_ += 1;
          return;
        }
        Warn(start, "unknown command ESC " + Hex(cmd) + ", skipped");
        return;
    }
  }

  void Step() {
    const std::size_t start = pos_;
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

StreamSummary InterpretStream(std::span<const std::uint8_t> stream, MarkSink& sink) {
  return Interpreter(stream, sink).Run();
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
