// The file picker: a modal directory browser that returns the DOS path of
// the file (or directory) the user chose.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace picker {

// Every field is one byte; colours are the 16 text colours. InitPicker
// fills the record; a caller may change fields between calls, and each call
// reads them afresh.
struct PickerSettings {
  std::uint8_t WantedLeft = 0;         // 0 or above 80: centred; else lowered until the box fits
  std::uint8_t WantedTop = 0;          // used when 1 to ScreenRows - 2, else row 5
  std::uint8_t WantedRows = 0;         // list rows, used when 1 to 23, else 8
  std::uint8_t SearchAttributes = 49;  // read-only + directory + archive
  std::uint8_t FrameStyle = 1;         // 1-4 frame styles; 5-9 the same as 0-4 with a shadow
  std::uint8_t FrameFg = 7;            // frame, header, help and dialog texts
  std::uint8_t FrameBg = 1;
  std::uint8_t KeyFg = 14;  // key names and dialog titles, on FrameBg
  std::uint8_t ListBg = 0;
  std::uint8_t FileFg = 15;  // file entries and list-area messages
  std::uint8_t DirFg = 14;   // directory entries
  std::uint8_t HighlightFg = 0;
  std::uint8_t HighlightBg = 3;
  std::uint8_t StartLong = 1;          // non-zero: start in the long box (one column of details)
  std::uint8_t ShortColumns = 5;       // columns of the short box, 1-5
  std::uint8_t ShowHeader = 1;         // key hints, path and counts above the list
  std::uint8_t RestoreOnExit = 1;      // 0: the box stays on the screen after the call
  std::uint8_t HelpEnabled = 1;        // F1
  std::uint8_t ToggleEnabled = 1;      // Space: long / short box
  std::uint8_t ZoomEnabled = 1;        // Alt-Z
  std::uint8_t ZoomBottom = 25;        // bottom row of the zoomed box
  std::uint8_t SortEnabled = 1;        // Alt-D, Alt-N, Alt-E, Alt-S, Alt-T, Alt-O
  std::uint8_t StartOrder = 1;         // 1 DOS, 2 name, 3 extension, 4 size, 5 date and time
  std::uint8_t StartAscending = 1;     // 1: ascending; anything else: descending
  std::uint8_t DirChangeEnabled = 1;   // Alt-C, Alt-B, subdirectories listed
  std::uint8_t SelectDirectories = 0;  // Enter on a directory returns it instead of entering it
  std::uint8_t TypedNamesEnabled = 1;  // a printable key opens the name prompt
};

// The defaults for a colour display, or for a monochrome one.
PickerSettings DefaultSettings(bool monochrome);

// The program's one settings record.
PickerSettings& Settings();

// Once at start-up, after the platform is up: fills Settings() for the
// display found, and makes sideways mouse movement less sensitive (3
// columns) for the whole program.
void InitPicker();

// How a call ended.
namespace result {
inline constexpr std::int16_t Chosen = 0;          // a name was chosen
inline constexpr std::int16_t Escaped = 1;         // Esc or the right mouse button
inline constexpr std::int16_t NoMemory = 2;        // the screen copy or the first listing
inline constexpr std::int16_t NothingEntered = 3;  // empty list, prompt answered with nothing
inline constexpr std::int16_t NoCurrentDir = 99;   // the current directory cannot be read
}  // namespace result

// Shows the picker for mask (a wildcard pattern such as "*.sdr", optionally
// after a drive and directory: "A:*.SDR", "C:\DATA\", "C:\DATA\*.ADD"; only
// its first 80 characters count) and returns the full DOS path chosen, at
// most 80 characters: a file as C:\LABELS\ART.SDR, a directory (when
// Settings().SelectDirectories is set) without its closing backslash. The
// name is empty for every code but result::Chosen. The screen and the
// cursor are restored on return (the screen only when RestoreOnExit).
std::string PickFile(std::string_view mask, std::int16_t& code);

}  // namespace picker
