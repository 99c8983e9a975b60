// The one record of an address file (.ADD): three counted lines of 30.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace printing {

inline constexpr std::size_t AddressLineSize = 1 + 30;  // length byte, then the characters
inline constexpr std::size_t AddressRecordSize = 3 * AddressLineSize;

// The record as it lies in the file, as the label program holds it too.
using AddressRecord = std::array<std::uint8_t, AddressRecordSize>;

struct AddressText {
  std::string name, street, city;
};

// A length byte above 30 counts as 30; the bytes after the length are not
// part of the line.
AddressText DecodeAddressRecord(std::span<const std::uint8_t, AddressRecordSize> record);

// The record as Tessivo writes it: each line cut or padded with blanks to 30,
// so every length byte is 30.
AddressRecord EncodeAddressRecord(const AddressText& text);

}  // namespace printing
