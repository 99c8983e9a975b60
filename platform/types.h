// Basic types shared by every subsystem: key codes, cells, counted strings.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace platform {

// One byte per key or mouse event, as GetKey returns it: a plain character,
// 128 + scan code for extended keys, scan code + 6 for scan codes 128..140.
using KeyCode = std::uint8_t;

namespace keys {
inline constexpr KeyCode Backspace = 8, Tab = 9, Enter = 13, Esc = 27;
inline constexpr KeyCode F1 = 187, F2 = 188, F3 = 189, F4 = 190, F5 = 191, F6 = 192, F7 = 193,
                         F8 = 194, F9 = 195, F10 = 196;
inline constexpr KeyCode Home = 199, Up = 200, PgUp = 201, Left = 203, Right = 205, End = 207,
                         Down = 208, PgDn = 209, Ins = 210, Del = 211;
inline constexpr KeyCode ShiftTab = 143, CtrlLeft = 243, CtrlRight = 244, CtrlEnd = 245,
                         CtrlPgDn = 246, CtrlHome = 247, CtrlPgUp = 138;
inline constexpr KeyCode AltE = 146, AltT = 148, AltO = 152, AltS = 159, AltD = 160, AltZ = 172,
                         AltC = 174, AltB = 176, AltN = 177;
inline constexpr KeyCode MouseUp = 128, MouseDown = 129, MouseLeft = 130, MouseRight = 131,
                         MouseRightButton = 132, MouseLeftButton = 133;
}  // namespace keys

// BIOS scan codes of the extended keys the terminals can send.
namespace scan {
inline constexpr std::uint8_t ShiftTab = 15, F1 = 59, F10 = 68, Home = 71, Up = 72, PgUp = 73,
                              Left = 75, Right = 77, End = 79, Down = 80, PgDn = 81, Ins = 82,
                              Del = 83, CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117,
                              CtrlPgDn = 118, CtrlHome = 119, CtrlPgUp = 132;
// Alt+letter scan codes, indexed by letter - 'A'.
inline constexpr std::uint8_t AltLetter[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                               49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
}  // namespace scan

// The 16 text colours.
namespace colour {
inline constexpr int Black = 0, Blue = 1, Green = 2, Cyan = 3, Red = 4, Magenta = 5, Brown = 6,
                     LightGrey = 7, DarkGrey = 8, LightBlue = 9, LightGreen = 10, LightCyan = 11,
                     LightRed = 12, LightMagenta = 13, Yellow = 14, White = 15;
inline constexpr int Blink = 128;
}  // namespace colour

// One screen cell as screen memory held it: character byte, then attribute.
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A length byte followed by up to N code page 437 bytes. Plain data: its
// layout is the on-disk layout of the address file (1 + N bytes, no padding).
template <std::size_t N>
struct CountedString {
  static_assert(N >= 1 && N <= 255);
  static constexpr std::size_t Capacity = N;
  std::uint8_t Length = 0;
  char Chars[N] = {};

  // A longer text keeps its first N characters.
  void Set(std::string_view text) {
    Length = static_cast<std::uint8_t>(std::min(text.size(), N));
    std::memcpy(Chars, text.data(), Length);
  }
  void Clear() { Length = 0; }
  // A stored length above N (possible only in a file made elsewhere) counts as N.
  std::size_t Size() const { return std::min<std::size_t>(Length, N); }
  std::string Text() const { return std::string(Chars, Size()); }
  bool Empty() const { return Length == 0; }
};
static_assert(sizeof(CountedString<30>) == 31);

}  // namespace platform
