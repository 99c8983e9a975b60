// The Epson byte stream of a label, as pure functions of the picture record
// and the text lines, so that it can be checked without a printer.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "printing/library/picture_record.h"

namespace printing {

inline constexpr int BandCount = 13;       // 13 bands of 4 dot rows: 52 rows
inline constexpr int BlankLinesAfter = 5;  // print lines 13..17: one inch in all
inline constexpr int BandColumns = PictureWidth;

// ESC "A" 4: 4/72 inch line spacing, so 18 print lines make one inch.
inline constexpr std::string_view LineSpacingLabel = "\x1B\x41\x04";
// ESC "2": back to 1/6 inch.
inline constexpr std::string_view LineSpacingNormal = "\x1B\x32";
// ESC "L" 88 0: 88 columns of 120-dpi bit-image graphics.
inline constexpr std::string_view BitImageHeader = std::string_view("\x1B\x4C\x58\x00", 4);
inline constexpr std::string_view LineEnd = "\r\n";

using BandBytes = std::array<std::uint8_t, BandColumns>;

// Column bytes of band 0..12: dot row 4i gives bit 3, 4i + 3 bit 0, so only
// the lower four needles fire.
BandBytes EncodeBand(PictureView record, int band);

// One label: each band preceded by its text line and a carriage return when
// the line is not empty, then five bare line ends. textLines[i] goes beside
// band i; lines past the 13th are never printed. Control bytes in the text
// are sent as blanks so a line cannot carry printer commands.
std::string EncodeLabel(PictureView record, std::span<const std::string> textLines);

// The same label from the bands of its picture encoded beforehand, for a
// run of many labels with one picture.
using LabelBands = std::array<BandBytes, BandCount>;
LabelBands EncodeBands(PictureView record);
std::string EncodeLabel(const LabelBands& bands, std::span<const std::string> textLines);
// The same label appended to `out`, for a caller that makes many into one
// buffer it keeps.
void AppendLabel(const LabelBands& bands, std::span<const std::string> textLines, std::string& out);

}  // namespace printing
