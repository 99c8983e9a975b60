// Layout of one Print Master picture record: 88 x 52 dots in 577 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace printing {

inline constexpr std::size_t PictureRecordSize = 577;
inline constexpr int PictureWidth = 88, PictureHeight = 52;
inline constexpr int RowBytes = 11;           // 88 dots, leftmost dot in the top bit
inline constexpr std::size_t RowsOffset = 4;  // bytes 0..3 and 576 are not used here
// What the library's own records carry in the unused leading bytes: bytes
// per row, rows, dots per row.
inline constexpr std::array<std::uint8_t, 4> PictureRecordHeader = {0x0B, 0x34, 0x58, 0x00};

// How a Print Master record begins: its mark, the height and the width.
inline constexpr std::array<std::uint8_t, 3> PictureMark = {0x0B, 0x34, 0x58};
// A picture's name in the .SDR index.
inline constexpr std::size_t PictureNameSize = 16;

using PictureBytes = std::array<std::uint8_t, PictureRecordSize>;
using PictureView = std::span<const std::uint8_t, PictureRecordSize>;

inline bool DotAt(PictureView record, int x, int row) {
  const std::uint8_t byte = record[RowsOffset + static_cast<std::size_t>(row * RowBytes + x / 8)];
  return (byte >> (7 - x % 8)) & 1;
}

inline void SetDot(PictureBytes& record, int x, int row) {
  record[RowsOffset + static_cast<std::size_t>(row * RowBytes + x / 8)] |=
      static_cast<std::uint8_t>(0x80 >> (x % 8));
}

}  // namespace printing
