/*
 * Checks how terminal input becomes DOS keys, fed one event at a time with the time it arrived.
 * The decoder holds back bytes that may begin a longer sequence, and either a later byte or the
 * end of the wait settles them, so feeds and ticks share one clock. Most tests are tables of input
 * and expected keys, grouped by the terminal that sends them. The last ones set the times by hand
 * to test the wait itself.
 */
#include "platform/input/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"
#include "support/printable_bytes.h"

namespace platform {
namespace {

using testsupport::PrintableBytes;

// Ext builds an extended key, named by its scan code, and Chr a plain character. The same number
// means different keys in the two, so the flag takes part in each comparison.
DosKey Ext(std::uint8_t scanCode) { return {true, scanCode}; }
DosKey Chr(std::uint8_t ch) { return {false, ch}; }

InputEvent ByteEvent(char c) {
  InputEvent ev;
  ev.kind = InputEvent::Kind::Byte;
  ev.byte = static_cast<std::uint8_t>(c);
  return ev;
}

// Feeds the bytes at once, then lets the wait for a lone Esc run out.
std::vector<DosKey> Decode(std::string_view bytes) {
  KeyDecoder d;
  std::vector<DosKey> out;
  for (const char c : bytes) DecoderFeed(d, ByteEvent(c), 0, out);
  // All bytes came at time 0, so this is far past the wait and settles whatever was held back.
  // Nothing may stay pending, or it would mix with the next key typed.
  DecoderTick(d, 10'000, out);
  EXPECT_TRUE(d.pending.empty()) << PrintableBytes(bytes);
  return out;
}

// An empty key list means that the input must be swallowed without a trace.
struct Case {
  std::string_view bytes;
  std::vector<DosKey> keys;
};

// Each case gets a new decoder through Decode, so a failure cannot spill into the next row.
void ExpectTable(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE("input " + PrintableBytes(c.bytes));
    EXPECT_EQ(Decode(c.bytes), c.keys);
  }
}

// The number after the semicolon is the modifier: 2 is Shift, 3 Alt, 5 Ctrl. Shift-Up has no DOS
// code of its own and counts as Up. F1 to F10 are scan codes 59 to 68, and since the terminal's
// numbers skip 16, F5 is 15 but F6 is 17.
TEST(KeyDecoder, XtermNormalCursorMode) {
  ExpectTable({
      {"\x1b[A", {Ext(scan::Up)}},
      {"\x1b[B", {Ext(scan::Down)}},
      {"\x1b[C", {Ext(scan::Right)}},
      {"\x1b[D", {Ext(scan::Left)}},
      {"\x1b[H", {Ext(scan::Home)}},
      {"\x1b[F", {Ext(scan::End)}},
      {"\x1b[2~", {Ext(scan::Ins)}},
      {"\x1b[3~", {Ext(scan::Del)}},
      {"\x1b[5~", {Ext(scan::PgUp)}},
      {"\x1b[6~", {Ext(scan::PgDn)}},
      {"\x1bOP", {Ext(scan::F1)}},
      {"\x1bOQ", {Ext(60)}},
      {"\x1bOR", {Ext(61)}},
      {"\x1bOS", {Ext(62)}},
      {"\x1b[15~", {Ext(63)}},
      {"\x1b[17~", {Ext(64)}},
      {"\x1b[18~", {Ext(65)}},
      {"\x1b[19~", {Ext(66)}},
      {"\x1b[20~", {Ext(67)}},
      {"\x1b[21~", {Ext(scan::F10)}},
      {"\x1b[Z", {Ext(scan::ShiftTab)}},
      {"\x1b[1;5D", {Ext(scan::CtrlLeft)}},
      {"\x1b[1;5C", {Ext(scan::CtrlRight)}},
      {"\x1b[1;5H", {Ext(scan::CtrlHome)}},
      {"\x1b[1;5F", {Ext(scan::CtrlEnd)}},
      {"\x1b[5;5~", {Ext(scan::CtrlPgUp)}},
      {"\x1b[6;5~", {Ext(scan::CtrlPgDn)}},
      {"\x1b[1;2A", {Ext(scan::Up)}},
      {"\x1b[1;2P", {Ext(84)}},   // Shift-F1
      {"\x1b[1;3D", {Ext(155)}},  // Alt-Left: a code DOS programs skip
  });
}

// Here ESC O introduces the cursor keys. The keypad letters lie 0x40 above the characters they
// give: p is 0x70 for '0' at 0x30, n is 0x6e for '.' at 0x2e, and M is 0x4d for Enter at 0x0d.
TEST(KeyDecoder, XtermApplicationCursorMode) {
  ExpectTable({
      {"\x1bOA", {Ext(scan::Up)}},
      {"\x1bOB", {Ext(scan::Down)}},
      {"\x1bOC", {Ext(scan::Right)}},
      {"\x1bOD", {Ext(scan::Left)}},
      {"\x1bOH", {Ext(scan::Home)}},
      {"\x1bOF", {Ext(scan::End)}},
      {"\x1bOM", {Chr(keys::Enter)}},
      {"\x1bOp", {Chr('0')}},
      {"\x1bOn", {Chr('.')}},
      {"\x1bO5D", {Ext(scan::CtrlLeft)}},
  });
}

// Both forms of Home and End must work at any time, because the decoder is not told which cursor
// mode the terminal is in.
TEST(KeyDecoder, VteAndKonsole) {
  ExpectTable({
      {"\x1bOH", {Ext(scan::Home)}},
      {"\x1bOF", {Ext(scan::End)}},
      {"\x1b[H", {Ext(scan::Home)}},
      {"\x1b[F", {Ext(scan::End)}},
      {"\x1bOP", {Ext(scan::F1)}},
      {"\x1b[1;5D", {Ext(scan::CtrlLeft)}},
      {"\x1b[1;5H", {Ext(scan::CtrlHome)}},
      {"\x1b[5C", {Ext(scan::CtrlRight)}},  // older releases put the modifier first
  });
}

// Home and End come as numbers 1 and 4 here, next to arrows in the ESC O form.
TEST(KeyDecoder, TmuxAndScreen) {
  ExpectTable({
      {"\x1b[1~", {Ext(scan::Home)}},
      {"\x1b[4~", {Ext(scan::End)}},
      {"\x1bOA", {Ext(scan::Up)}},
      {"\x1b[1;5C", {Ext(scan::CtrlRight)}},
      {"\x1b[5;5~", {Ext(scan::CtrlPgUp)}},
  });
}

// The second '[' would normally end a sequence, so F1 to F5 need a case of their own; without it
// the letter after it would come through as typed text. Shift-F3 is 86, two above Shift-F1 at 84.
TEST(KeyDecoder, LinuxConsole) {
  ExpectTable({
      {"\x1b[[A", {Ext(scan::F1)}},
      {"\x1b[[B", {Ext(60)}},
      {"\x1b[[E", {Ext(63)}},
      {"\x1b[17~", {Ext(64)}},
      {"\x1b[21~", {Ext(scan::F10)}},
      {"\x1b[1~", {Ext(scan::Home)}},
      {"\x1b[4~", {Ext(scan::End)}},
      {"\x1b[2~", {Ext(scan::Ins)}},
      {"\x1b[25~", {Ext(86)}},  // Shift-F3
  });
}

TEST(KeyDecoder, Rxvt) {
  // By the usual rules '$' does not end a sequence, but it has to here, or Shift-Ins would be lost
  // as one cut short.
  ExpectTable({
      // Home and End as 7 and 8, F1..F4 as numbers, ^ for Ctrl, $ for Shift,
      // Ctrl+arrows on SS3 with small letters, Shift+arrows on CSI.
      {"\x1b[7~", {Ext(scan::Home)}},
      {"\x1b[8~", {Ext(scan::End)}},
      {"\x1b[11~", {Ext(scan::F1)}},
      {"\x1b[14~", {Ext(62)}},
      {"\x1b[7^", {Ext(scan::CtrlHome)}},
      {"\x1b[8^", {Ext(scan::CtrlEnd)}},
      {"\x1b[5^", {Ext(scan::CtrlPgUp)}},
      {"\x1b[6^", {Ext(scan::CtrlPgDn)}},
      {"\x1bOd", {Ext(scan::CtrlLeft)}},
      {"\x1bOc", {Ext(scan::CtrlRight)}},
      {"\x1b[d", {Ext(scan::Left)}},
      {"\x1b[2$", {Ext(scan::Ins)}},
      {"\x1b[Z", {Ext(scan::ShiftTab)}},
  });
}

// Alt comes either as Esc before the key or as the key with its high bit set: 0xe3 - 0x80 is 0x63,
// 'c'. Such a byte may also begin a UTF-8 character, so it counts as Alt when no continuation byte
// follows. Alt with 1 to 9 and 0 stands for F1 to F10.
TEST(KeyDecoder, AltPairsAndMetaBytes) {
  // Some literals are split because a hex escape takes in all hex digits after it: "\x1be" would
  // be read as one number, not as Esc and 'e'.
  ExpectTable({
      {"\x1b"
       "e",
       {Ext(scan::AltLetter['E' - 'A'])}},
      {"\x1b"
       "D",
       {Ext(scan::AltLetter['D' - 'A'])}},
      {"\x1bz", {Ext(scan::AltLetter['Z' - 'A'])}},
      {"\x1b"
       "1",
       {Ext(scan::F1)}},
      {"\x1b"
       "9",
       {Ext(67)}},
      {"\x1b"
       "0",
       {Ext(scan::F10)}},
      {"\x1bO", {Ext(scan::AltLetter['O' - 'A'])}},  // nothing followed: Alt-O, not SS3
      {"\xe3", {Ext(scan::AltLetter['C' - 'A'])}},   // meta 'c', a UTF-8 lead nothing followed
      {"\xe2x", {Ext(scan::AltLetter['B' - 'A']), Chr('x')}},
      {"\xc1", {Ext(scan::AltLetter['A' - 'A'])}},  // never UTF-8
      {"\xf8", {Ext(scan::AltLetter['X' - 'A'])}},
      {"\xb0", {Ext(scan::F10)}},  // meta '0'
      {"\x1b\x1b", {Chr(keys::Esc), Chr(keys::Esc)}},
      {"\x1b\x1b\x1b", {Chr(keys::Esc), Chr(keys::Esc), Chr(keys::Esc)}},
      {"\x1b\x1bx", {Chr(keys::Esc), Ext(scan::AltLetter['X' - 'A'])}},
      {"\x1b\x1b[A", {}},  // rxvt's Alt-Up: no DOS key
      {"\x1b\x1bOPz", {Chr('z')}},
      {"\x1b\x1bO", {Chr(keys::Esc), Ext(scan::AltLetter['O' - 'A'])}},
      {"\x1b-", {}},                           // Alt with no DOS key
      {"\x1b\x03", {Chr(keys::Esc), Chr(3)}},  // Ctrl-C is never swallowed
  });
}

// Terminals differ in what Enter and Backspace send, so both usual bytes are taken for each. The
// last row shows that a sequence in the middle of text uses up its own bytes and no more.
TEST(KeyDecoder, PlainAndControlCharacters) {
  ExpectTable({
      {"a", {Chr('a')}},
      {"\r", {Chr(keys::Enter)}},
      {"\n", {Chr(keys::Enter)}},
      {"\x7f", {Chr(keys::Backspace)}},
      {"\b", {Chr(keys::Backspace)}},
      {"\t", {Chr(keys::Tab)}},
      {"\x1f", {Chr(31)}},
      {"\x03", {Chr(3)}},
      {"\x01", {Chr(1)}},
      {"ab\x1b[Ac", {Chr('a'), Chr('b'), Ext(scan::Up), Chr('c')}},
  });
}

// A sequence with no DOS key must be read to its end, or its tail would arrive as typed
// characters. The X10 mouse report needs special care: three raw bytes follow its M, here a space
// and two '!', and x is the first real key. A sequence cut short is dropped when the wait ends.
TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
  ExpectTable({
      {"\x1b[99~x", {Chr('x')}},
      {"\x1b[27;5;13~", {}},       // modifyOtherKeys
      {"\x1b[?1;2c", {}},          // a device attributes reply
      {"\x1b[<0;10;5M", {}},       // an SGR mouse report
      {"\x1b[M !!x", {Chr('x')}},  // an X10 mouse report and its raw bytes
      {"\x1b[1;5", {}},            // cut short
      {"\x1b[", {}},
      {"\x1bOz", {}},
      {"\x1b[[Z", {}},
      {"\x1b[1;5\x1b[A", {Ext(scan::Up)}},  // a new Esc ends the broken one
  });
}

// Characters come out as their code page number, so é is 130. One with no place in the page is
// dropped whole; its bytes must not turn into Alt keys. The overlong pair would come to 0x29, ')',
// if it were decoded by plain arithmetic, and is refused.
TEST(KeyDecoder, Utf8CharactersOfCodePage437) {
  ExpectTable({
      {"\xc3\xa9", {Chr(130)}},      // é
      {"\xc3\x84", {Chr(142)}},      // Ä
      {"\xe2\x96\x91", {Chr(176)}},  // ░
      {"\xe2\x82\xac", {}},          // € is not in code page 437
      {"\xf0\x9f\x98\x80", {}},      // an emoji
      {"\xc0\xa9", {}},              // an overlong form
  });
}

// DecoderDeadline gives the milliseconds left, or -1 when nothing is held back, so a caller knows
// how long it may sleep before the next tick. The wait ends exactly at EscWaitMs: one millisecond
// earlier still yields nothing.
TEST(KeyDecoder, LoneEscWaitsForItsDeadline) {
  KeyDecoder d;
  std::vector<DosKey> out;
  EXPECT_EQ(DecoderDeadline(d, 0), -1);
  DecoderFeed(d, ByteEvent('\x1b'), 1000, out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(DecoderDeadline(d, 1000), EscWaitMs);
  EXPECT_EQ(DecoderDeadline(d, 1030), EscWaitMs - 30);
  DecoderTick(d, 1000 + EscWaitMs - 1, out);
  EXPECT_TRUE(out.empty());
  DecoderTick(d, 1000 + EscWaitMs, out);
  EXPECT_EQ(out, std::vector<DosKey>{Chr(keys::Esc)});
  EXPECT_EQ(DecoderDeadline(d, 2000), -1);
}

TEST(KeyDecoder, EscThenLetterPairsOnlyWithinTheDeadline) {
  {
    KeyDecoder d;
    std::vector<DosKey> out;
    DecoderFeed(d, ByteEvent('\x1b'), 0, out);
    // The last millisecond in which the two bytes still make one key.
    DecoderFeed(d, ByteEvent('x'), EscWaitMs - 1, out);
    EXPECT_EQ(out, std::vector<DosKey>{Ext(scan::AltLetter['X' - 'A'])});
  }
  {
    // A letter after the wait is a separate key even when no tick ran between.
    KeyDecoder d;
    std::vector<DosKey> out;
    DecoderFeed(d, ByteEvent('\x1b'), 0, out);
    // The feed must first settle the old Esc by the time given here, and only then look at the new
    // byte.
    DecoderFeed(d, ByteEvent('x'), EscWaitMs + 200, out);
    EXPECT_EQ(out, (std::vector<DosKey>{Chr(keys::Esc), Chr('x')}));
  }
  {
    // Each byte of a slow sequence restarts the wait.
    KeyDecoder d;
    std::vector<DosKey> out;
    DecoderFeed(d, ByteEvent('\x1b'), 0, out);
    DecoderFeed(d, ByteEvent('['), 40, out);
    // 80 ms after the Esc but 40 after the '[', and it is the second gap that counts.
    DecoderFeed(d, ByteEvent('D'), 80, out);
    EXPECT_EQ(out, std::vector<DosKey>{Ext(scan::Left)});
  }
}

// Keys that arrive already named still have to join with an Esc held back from the byte stream.
// Alt-F1 to Alt-F10 are 104 to 113. Keys without an Alt code of their own here, such as Ctrl-Left
// or Enter, use up the Esc and stay as they were.
TEST(KeyDecoder, NamedKeysFromTheTerminalLibrary) {
  struct NamedCase {
    TermKey key;
    DosKey plain;
    DosKey afterEsc;  // Esc came just before: Alt+key
  };
  const NamedCase cases[] = {
      {TermKey::F1, Ext(scan::F1), Ext(104)},
      {TermKey::F10, Ext(scan::F10), Ext(113)},
      {TermKey::Up, Ext(scan::Up), Ext(152)},
      {TermKey::Del, Ext(scan::Del), Ext(163)},
      {TermKey::ShiftTab, Ext(scan::ShiftTab), Ext(scan::ShiftTab)},
      {TermKey::CtrlLeft, Ext(scan::CtrlLeft), Ext(scan::CtrlLeft)},
      {TermKey::CtrlPgUp, Ext(scan::CtrlPgUp), Ext(scan::CtrlPgUp)},
      {TermKey::CtrlPgDn, Ext(scan::CtrlPgDn), Ext(scan::CtrlPgDn)},
      {TermKey::Enter, Chr(keys::Enter), Chr(keys::Enter)},
      {TermKey::Backspace, Chr(keys::Backspace), Chr(keys::Backspace)},
  };
  for (const NamedCase& c : cases) {
    SCOPED_TRACE("TermKey " + std::to_string(static_cast<int>(c.key)));
    InputEvent ev;
    ev.kind = InputEvent::Kind::Named;
    ev.named = c.key;
    KeyDecoder d;
    std::vector<DosKey> out;
    DecoderFeed(d, ev, 0, out);
    EXPECT_EQ(out, std::vector<DosKey>{c.plain});
    out.clear();
    // The same decoder goes on, so the times must keep rising; a leftover from the step before
    // would show up here.
    DecoderFeed(d, ByteEvent('\x1b'), 100, out);
    DecoderFeed(d, ev, 110, out);
    EXPECT_EQ(out, std::vector<DosKey>{c.afterEsc});
    out.clear();
    DecoderFeed(d, ByteEvent('\x1b'), 200, out);
    // Exactly at the end of the wait the Esc already counts as a key of its own, the same limit as
    // for a tick.
    DecoderFeed(d, ev, 200 + EscWaitMs, out);
    EXPECT_EQ(out, (std::vector<DosKey>{Chr(keys::Esc), c.plain}));
  }
}

}  // namespace
}  // namespace platform
