#include "platform/input/key_decoder.h"

#include <array>
#include <charconv>
#include <optional>
#include <string_view>

#include "platform/cp437.h"
#include "platform/types.h"

namespace platform {
namespace {

constexpr char EscChar = '\x1b';
// No key sequence is longer; anything longer is noise to be dropped.
constexpr std::size_t MaxSequence = 32;
// Esc before a whole sequence: rxvt's Alt with a cursor or function key.
constexpr std::string_view AltPrefix = "\x1b\x1b";

enum Modifier : unsigned { NoMod = 0, ShiftMod = 1, AltMod = 2, CtrlMod = 4 };

// BIOS scan codes of one key, plain and with each modifier (enhanced
// keyboard). Shifted cursor keys give the plain code, as on the PC.
struct ScanSet {
  std::uint8_t plain, shift, ctrl, alt;
};

// Indexed by TermKey from F1 to Del.
constexpr std::array<ScanSet, 22> Scans = {{
    {59, 84, 94, 104},  {60, 85, 95, 105},  {61, 86, 96, 106},    {62, 87, 97, 107},
    {63, 88, 98, 108},  {64, 89, 99, 109},  {65, 90, 100, 110},   {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
    {72, 72, 141, 152}, {80, 80, 145, 160}, {75, 75, 115, 155},   {77, 77, 116, 157},
    {71, 71, 119, 151}, {79, 79, 117, 159}, {73, 73, 132, 153},   {81, 81, 118, 161},
    {82, 82, 146, 162}, {83, 83, 147, 163},
}};

DosKey Extended(std::uint8_t scanCode) { return {true, scanCode}; }
DosKey Plain(std::uint8_t ch) { return {false, ch}; }

DosKey KeyFor(TermKey key, unsigned mods) {
  const auto index = static_cast<std::size_t>(key);
  if (index < Scans.size()) {
    const ScanSet& s = Scans[index];
    if (mods & AltMod) return Extended(s.alt);
    if (mods & CtrlMod) return Extended(s.ctrl);
    if (mods & ShiftMod) return Extended(s.shift);
    return Extended(s.plain);
  }
  switch (key) {
    case TermKey::ShiftTab:
      return Extended(scan::ShiftTab);
    case TermKey::CtrlLeft:
      return Extended(scan::CtrlLeft);
    case TermKey::CtrlRight:
      return Extended(scan::CtrlRight);
    case TermKey::CtrlHome:
      return Extended(scan::CtrlHome);
    case TermKey::CtrlEnd:
      return Extended(scan::CtrlEnd);
    case TermKey::CtrlPgUp:
      return Extended(scan::CtrlPgUp);
    case TermKey::CtrlPgDn:
      return Extended(scan::CtrlPgDn);
    case TermKey::Enter:
      return Plain(keys::Enter);
    default:
      return Plain(keys::Backspace);
  }
}

// Alt with a letter, or Alt with a digit standing in for the function keys
// that terminal emulators keep for themselves.
std::optional<DosKey> AltKey(std::uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') ch = static_cast<std::uint8_t>(ch - 'a' + 'A');
  if (ch >= 'A' && ch <= 'Z') return Extended(scan::AltLetter[ch - 'A']);
  if (ch >= '1' && ch <= '9') return Extended(static_cast<std::uint8_t>(scan::F1 + (ch - '1')));
  if (ch == '0') return Extended(scan::F10);
  return std::nullopt;
}

DosKey PlainByte(std::uint8_t b) {
  switch (b) {
    case 0:
      return Extended(3);  // Ctrl-@, as the BIOS gives it
    case 10:
      return Plain(keys::Enter);
    case 127:
      return Plain(keys::Backspace);
    default:
      return Plain(b);
  }
}

bool IsContinuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

// Bytes a UTF-8 sequence starting with lead needs, 0 when lead cannot start one.
std::size_t Utf8Length(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

std::optional<char32_t> DecodeUtf8(std::string_view s) {
  const auto lead = static_cast<std::uint8_t>(s[0]);
  char32_t cp = s.size() == 2 ? (lead & 0x1Fu) : s.size() == 3 ? (lead & 0x0Fu) : (lead & 0x07u);
  for (std::size_t i = 1; i < s.size(); ++i)
    cp = (cp << 6) | (static_cast<std::uint8_t>(s[i]) & 0x3Fu);
  constexpr char32_t Minimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < Minimum[s.size()] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return std::nullopt;
  return cp;
}

std::optional<TermKey> TildeKey(int n, unsigned& mods) {
  switch (n) {
    case 1:
    case 7:
      return TermKey::Home;
    case 2:
      return TermKey::Ins;
    case 3:
      return TermKey::Del;
    case 4:
    case 8:
      return TermKey::End;
    case 5:
      return TermKey::PgUp;
    case 6:
      return TermKey::PgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<TermKey>(static_cast<int>(TermKey::F1) + n - 11);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<TermKey>(static_cast<int>(TermKey::F6) + n - 17);
    case 23:
      return TermKey::F11;
    case 24:
      return TermKey::F12;
    default:
      break;
  }
  // rxvt and the Linux console send shifted F3..F10 as numbers of their own.
  constexpr std::array<int, 8> ShiftedF3to10 = {25, 26, 28, 29, 31, 32, 33, 34};
  for (std::size_t i = 0; i < ShiftedF3to10.size(); ++i) {
    if (ShiftedF3to10[i] == n) {
      mods |= ShiftMod;
      return static_cast<TermKey>(static_cast<std::size_t>(TermKey::F3) + i);
    }
  }
  return std::nullopt;
}

std::optional<TermKey> LetterKey(char final) {
  switch (final) {
    case 'A':
      return TermKey::Up;
    case 'B':
      return TermKey::Down;
    case 'C':
      return TermKey::Right;
    case 'D':
      return TermKey::Left;
    case 'H':
      return TermKey::Home;
    case 'F':
      return TermKey::End;
    case 'P':
      return TermKey::F1;
    case 'Q':
      return TermKey::F2;
    case 'R':
      return TermKey::F3;
    case 'S':
      return TermKey::F4;
    default:
      return std::nullopt;
  }
}

// The numbers of a parameter string such as "1;5"; empty fields count as 1.
std::array<int, 4> Params(std::string_view s, std::size_t& count) {
  std::array<int, 4> out{1, 1, 1, 1};
  count = 0;
  while (count < out.size()) {
    const std::size_t semi = s.find(';');
    const std::string_view field = s.substr(0, semi);
    if (!field.empty()) std::from_chars(field.data(), field.data() + field.size(), out[count]);
    ++count;
    if (semi == std::string_view::npos) break;
    s.remove_prefix(semi + 1);
  }
  return out;
}

// xterm's modifier parameter: 1 + shift 1, alt 2, ctrl 4 (meta 8 counts as alt).
unsigned ModsFrom(int param) {
  if (param <= 1) return NoMod;
  const auto bits = static_cast<unsigned>(param - 1);
  return (bits & 7u) | ((bits & 8u) ? static_cast<unsigned>(AltMod) : 0u);
}

enum class Parse { Incomplete, Done };

// A CSI sequence: ESC [ params intermediates final. body excludes "ESC [".
Parse ParseCsi(std::string_view body, std::optional<DosKey>& key) {
  if (body.empty()) return Parse::Incomplete;
  // Linux console F1..F5: ESC [ [ A..E.
  if (body[0] == '[') {
    if (body.size() < 2) return Parse::Incomplete;
    if (body[1] >= 'A' && body[1] <= 'E')
      key = KeyFor(static_cast<TermKey>(static_cast<int>(TermKey::F1) + (body[1] - 'A')), NoMod);
    return Parse::Done;
  }
  // An X10 mouse report carries three raw bytes after ESC [ M.
  if (body[0] == 'M') return body.size() < 4 ? Parse::Incomplete : Parse::Done;

  const char final = body.back();
  const auto f = static_cast<std::uint8_t>(final);
  const std::string_view params = body.substr(0, body.size() - 1);
  const bool privateParams = !params.empty() && (params[0] < '0' || params[0] > ';');
  // rxvt ends modified keys with '$' (shift), which is otherwise an intermediate byte.
  const bool rxvtShift = final == '$' && !params.empty() &&
                         params.find_first_not_of("0123456789") == std::string_view::npos;
  if (!rxvtShift && (f < 0x40 || f > 0x7E)) return Parse::Incomplete;
  if (privateParams) return Parse::Done;  // mouse reports and replies: not keys

  std::size_t count = 0;
  const auto p = Params(params, count);
  if (final == 'Z') {
    key = KeyFor(TermKey::ShiftTab, NoMod);
    return Parse::Done;
  }
  if (final >= 'a' && final <= 'd' && params.empty()) {  // rxvt shifted arrows
    constexpr TermKey Arrows[] = {TermKey::Up, TermKey::Down, TermKey::Right, TermKey::Left};
    key = KeyFor(Arrows[final - 'a'], ShiftMod);
    return Parse::Done;
  }
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    unsigned mods = count >= 2 ? ModsFrom(p[1]) : NoMod;
    if (final == '^') mods |= CtrlMod;
    if (final == '$') mods |= ShiftMod;
    if (final == '@') mods |= CtrlMod | ShiftMod;
    if (const auto k = TildeKey(p[0], mods)) key = KeyFor(*k, mods);
    return Parse::Done;
  }
  if (const auto k = LetterKey(final)) {
    // "1;5D" as xterm sends it, or the older "5D".
    const unsigned mods = count >= 2 ? ModsFrom(p[1]) : (params.empty() ? NoMod : ModsFrom(p[0]));
    key = KeyFor(*k, mods);
  }
  return Parse::Done;
}

// An SS3 sequence: ESC O [modifier digits] final. body excludes "ESC O".
Parse ParseSs3(std::string_view body, std::optional<DosKey>& key) {
  if (body.empty()) return Parse::Incomplete;
  const char final = body.back();
  if ((final >= '0' && final <= '9') || final == ';') {
    return body.size() < 8 ? Parse::Incomplete : Parse::Done;
  }
  std::size_t count = 0;
  const auto p = Params(body.substr(0, body.size() - 1), count);
  const unsigned mods = body.size() > 1 ? ModsFrom(p[count - 1]) : NoMod;
  if (const auto k = LetterKey(final)) {
    key = KeyFor(*k, mods);
  } else if (final == 'M') {
    key = Plain(keys::Enter);                 // keypad Enter
  } else if (final >= 'a' && final <= 'd') {  // rxvt Ctrl+arrows
    constexpr TermKey Arrows[] = {TermKey::Up, TermKey::Down, TermKey::Right, TermKey::Left};
    key = KeyFor(Arrows[final - 'a'], CtrlMod);
  } else if (final >= 'j' && final <= 'y') {  // application keypad
    key = Plain(static_cast<std::uint8_t>("*+,-./0123456789"[final - 'j']));
  } else if (final == 'X') {
    key = Plain('=');
  }
  return Parse::Done;
}

void Emit(std::optional<DosKey> key, std::vector<DosKey>& out) {
  if (key) out.push_back(*key);
}

// What an unfinished sequence means when nothing more comes.
void FlushPending(KeyDecoder& d, std::vector<DosKey>& out) {
  const std::string& p = d.pending;
  if (p.empty()) return;
  if (p.starts_with(AltPrefix)) {
    out.push_back(Plain(keys::Esc));
    d.pending.erase(0, 1);
    FlushPending(d, out);
    return;
  }
  const auto first = static_cast<std::uint8_t>(p[0]);
  if (p == "\x1b") {
    out.push_back(Plain(keys::Esc));
  } else if (p == "\x1bO") {
    Emit(AltKey('O'), out);
  } else if (first >= 0x80 && p.size() == 1) {
    Emit(AltKey(first & 0x7F), out);  // a lead byte nothing followed: a meta byte
  }
  d.pending.clear();
}

void FeedByte(KeyDecoder& d, std::uint8_t b, std::int64_t nowMs, std::vector<DosKey>& out);

void StartWith(KeyDecoder& d, std::uint8_t b, std::int64_t nowMs, std::vector<DosKey>& out) {
  if (b == 0x1B) {
    d.pending.assign(1, EscChar);
    d.pendingSince = nowMs;
  } else if (b >= 0x80 && d.typed) {
    // A letter of the terminal's own set: one byte a letter.
    const std::int16_t code = (*d.typed)[b];
    if (code >= 0) {
      out.push_back(Plain(static_cast<std::uint8_t>(code)));
    } else {
      ++d.refused;
    }
  } else if (b >= 0x80) {
    if (Utf8Length(b) != 0) {
      d.pending.assign(1, static_cast<char>(b));
      d.pendingSince = nowMs;
    } else {
      Emit(AltKey(b & 0x7F), out);  // never UTF-8 here: a meta byte
    }
  } else {
    out.push_back(PlainByte(b));
  }
}

void ContinueUtf8(KeyDecoder& d, std::uint8_t b, std::int64_t nowMs, std::vector<DosKey>& out) {
  if (!IsContinuation(b)) {
    FlushPending(d, out);
    StartWith(d, b, nowMs, out);
    return;
  }
  d.pending.push_back(static_cast<char>(b));
  d.pendingSince = nowMs;
  if (d.pending.size() < Utf8Length(static_cast<std::uint8_t>(d.pending[0]))) return;
  if (const auto cp = DecodeUtf8(d.pending)) {
    if (const auto ch = UnicodeToCp437(*cp)) {
      out.push_back(Plain(*ch));
    } else {
      ++d.refused;
    }
  }
  d.pending.clear();
}

void ContinueEscape(KeyDecoder& d, std::uint8_t b, std::int64_t nowMs, std::vector<DosKey>& out) {
  std::string& p = d.pending;
  if (p.size() == 1 && b == 0x1B) {  // perhaps Alt before a whole sequence
    p.push_back(EscChar);
    d.pendingSince = nowMs;
    return;
  }
  if (p == AltPrefix && b != '[' && b != 'O') {
    out.push_back(Plain(keys::Esc));  // the first Esc was a key of its own
    p.assign(1, EscChar);
    ContinueEscape(d, b, nowMs, out);
    return;
  }
  const std::size_t start = p.starts_with(AltPrefix) ? 1 : 0;  // where ESC [ or ESC O begins
  const bool x10Mouse = p.size() >= start + 3 && p.compare(start, 3, "\x1b[M") == 0;
  if (p.size() == 1 && b == 0x7F) {  // Alt-Backspace: no key DOS programs see
    p.clear();
    return;
  }
  // A byte that cannot be part of a sequence ends it; the byte counts on its own.
  if (!x10Mouse && (b < 0x20 || b >= 0x7F)) {
    FlushPending(d, out);
    StartWith(d, b, nowMs, out);
    return;
  }
  if (p.size() == 1) {
    if (b == '[' || b == 'O') {
      p.push_back(static_cast<char>(b));
      d.pendingSince = nowMs;
    } else {
      Emit(AltKey(b), out);  // Esc + letter or digit is Alt; any other pair is dropped
      p.clear();
    }
    return;
  }
  p.push_back(static_cast<char>(b));
  d.pendingSince = nowMs;
  const std::string_view body = std::string_view(p).substr(start + 2);
  std::optional<DosKey> key;
  const Parse state = p[start + 1] == '[' ? ParseCsi(body, key) : ParseSs3(body, key);
  if (state == Parse::Done || p.size() >= MaxSequence) {
    // Alt with an extended key has no code DOS programs read.
    if (start == 0) Emit(key, out);
    p.clear();
  }
}

void FeedByte(KeyDecoder& d, std::uint8_t b, std::int64_t nowMs, std::vector<DosKey>& out) {
  if (d.pending.empty()) {
    StartWith(d, b, nowMs, out);
  } else if (d.pending[0] == EscChar) {
    ContinueEscape(d, b, nowMs, out);
  } else {
    ContinueUtf8(d, b, nowMs, out);
  }
}

}  // namespace

void DecoderFeed(KeyDecoder& d, const InputEvent& ev, std::int64_t nowMs,
                 std::vector<DosKey>& out) {
  // A byte arriving after the wait was over does not join the old sequence.
  DecoderTick(d, nowMs, out);
  switch (ev.kind) {
    case InputEvent::Kind::Byte:
      FeedByte(d, ev.byte, nowMs, out);
      break;
    case InputEvent::Kind::Named:
      if (d.pending == "\x1b") {
        d.pending.clear();
        out.push_back(KeyFor(ev.named, AltMod));  // Esc then a key in time: Alt+key
      } else {
        FlushPending(d, out);
        out.push_back(KeyFor(ev.named, NoMod));
      }
      break;
    case InputEvent::Kind::Key:
      FlushPending(d, out);
      out.push_back(ev.key);
      break;
    default:
      break;
  }
}

void DecoderTick(KeyDecoder& d, std::int64_t nowMs, std::vector<DosKey>& out) {
  if (!d.pending.empty() && nowMs - d.pendingSince >= EscWaitMs) FlushPending(d, out);
}

int DecoderDeadline(const KeyDecoder& d, std::int64_t nowMs) {
  if (d.pending.empty()) return -1;
  const std::int64_t left = d.pendingSince + EscWaitMs - nowMs;
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace platform
