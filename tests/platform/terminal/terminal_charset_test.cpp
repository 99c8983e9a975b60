// A terminal whose locale is not UTF-8: the set each code page 437
// character is sent in, the letters typed in it, and a frame's bytes.
#include "platform/terminal/terminal_charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/key_decoder.h"
#include "platform/terminal/terminal_output.h"
#include "support/printable_bytes.h"

namespace platform {
namespace {

using testsupport::PrintableBytes;

// xterm's line-drawing pairs.
constexpr std::string_view XtermAcsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

TEST(TerminalCharset, EachCharacterInTheSetItsLineOrNothing) {
  struct Case {
    const char* set;
    std::uint8_t code;  // code page 437
    std::string bytes;  // in the set; empty: not in it
    char lineDrawing;   // else, 0: neither
  };
  const Case cases[] = {
      {"ISO-8859-1", 0x82, "\xE9", 0},  // é
      {"ISO-8859-1", 0xE1, "\xDF", 0},  // ß
      {"ISO-8859-1", 0xFA, "\xB7", 0},  // the field's dot is Latin-1's middle dot
      {"ISO-8859-1", 0xC9, "", 'l'},    // ╔ as the corner of the line-drawing set
      {"ISO-8859-1", 0xE0, "", 0},      // α: an ASCII stand-in
      {"KOI8-R", 0xC4, "\x80", 0},      // ─ is KOI8-R's own
      {"ANSI_X3.4-1968", 0x82, "", 0}, {"ANSI_X3.4-1968", 0xFA, "", '~'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.set) + " code " + std::to_string(c.code));
    std::string error;
    const auto set = OpenTerminalCharset(c.set, XtermAcsc, error);
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(PrintableBytes(set->bytes[c.code]), PrintableBytes(c.bytes));
    EXPECT_EQ(set->lineDrawing[c.code], c.lineDrawing);
  }
}

TEST(TerminalCharset, TypedBytesAreCodePage437LettersOrRefused) {
  std::string error;
  const auto latin1 = OpenTerminalCharset("ISO-8859-1", XtermAcsc, error);
  ASSERT_TRUE(latin1) << error;
  KeyDecoder d;
  d.typed = &latin1->typed;
  std::vector<DosKey> keys;
  for (const char b : std::string("a\xFC\xD8\xC7")) {  // a ü Ø Ç
    InputEvent ev;
    ev.byte = static_cast<std::uint8_t>(b);
    DecoderFeed(d, ev, 0, keys);
  }
  EXPECT_EQ(keys, (std::vector<DosKey>{{false, 'a'}, {false, 0x81}, {false, 0x80}}));
  EXPECT_EQ(d.refused, 1);  // Ø

  // In UTF-8 too: ł has no code page 437 code.
  KeyDecoder utf8;
  keys.clear();
  for (const char b : std::string("\xC5\x82\xC3\xA9")) {  // ł é
    InputEvent ev;
    ev.byte = static_cast<std::uint8_t>(b);
    DecoderFeed(utf8, ev, 0, keys);
  }
  EXPECT_EQ(keys, (std::vector<DosKey>{{false, 0x82}}));
  EXPECT_EQ(utf8.refused, 1);
}

TEST(TerminalCharset, ASetThatCannotShowTheScreenIsRefusedWithItsName) {
  struct Case {
    const char* set;
    std::string_view acsc;
    std::string said;
  };
  const Case cases[] = {
      {"NO-SUCH-SET", XtermAcsc, "NO-SUCH-SET (see LANG and LC_ALL) is unknown to iconv"},
      {"ANSI_X3.4-1968", "", "ANSI_X3.4-1968 (see LANG and LC_ALL) cannot show the screen's"},
      {"UTF-16", XtermAcsc, "UTF-16 (see LANG and LC_ALL) is not based on ASCII"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(OpenTerminalCharset(c.set, c.acsc, error)) << c.set;
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(TerminalCharset, AFrameSwitchesToTheLineDrawingSetOnlyForItsLines) {
  std::string error;
  auto latin1 = OpenTerminalCharset("ISO-8859-1", XtermAcsc, error);
  ASSERT_TRUE(latin1) << error;
  TerminalStrings t;
  t.cup = "\x1b[%i%p1%d;%p2%dH";
  t.sgr0 = "\x1b[m";
  t.smacs = "\x1b(0";
  t.rmacs = "\x1b(B";
  TerminalOutput out(t, *latin1);
  std::vector<Cell> cells;
  for (const int c : {0xC9, 0xCD, 0x82, 0xFA, 0xE0})
    cells.push_back({static_cast<std::uint8_t>(c), 0x07});
  out.Cells(0, 0, cells);
  out.Normal();
  const std::string frame = out.Take();
  // ╔═ in the line-drawing set, é and · in Latin-1, α as 'a'; the set
  // left before anything else writes.
  EXPECT_NE(frame.find("\x1b(0lq\x1b(B\xE9\xB7"
                       "a"),
            std::string::npos)
      << PrintableBytes(frame);
  EXPECT_TRUE(frame.ends_with("\x1b(B\x1b[m") || frame.ends_with("\x1b[m"))
      << PrintableBytes(frame);
  EXPECT_EQ(frame.find("\x1b(0", frame.find("\x1b(B")), std::string::npos) << PrintableBytes(frame);
}

}  // namespace
}  // namespace platform
