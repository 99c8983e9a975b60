/*
 * Converts between three strings and a 93-byte record whose lines start at offsets 0, 31 and 62.
 * Neither direction trims, so text that was encoded comes back 30 characters long, padding
 * included.
 */
#include "printing/labels/address_record.h"

#include <algorithm>
#include <string_view>

namespace printing {

namespace {

std::string CountedLine(std::span<const std::uint8_t, AddressLineSize> bytes) {
  // The limit keeps the copy inside the line's own 31 bytes, whatever the length byte says.
  const std::size_t length = std::min<std::size_t>(bytes[0], AddressLineSize - 1);
  return std::string(reinterpret_cast<const char*>(bytes.data() + 1), length);
}

void PutPaddedLine(std::string_view text, std::uint8_t* out) {
  constexpr std::size_t Capacity = AddressLineSize - 1;
  out[0] = static_cast<std::uint8_t>(Capacity);
  const std::size_t kept = std::min(text.size(), Capacity);
  // For a text of 4 characters this fills out[1] to out[4], and the blanks below take out[5] to
  // out[30].
  std::copy_n(text.begin(), kept, out + 1);
  std::fill(out + 1 + kept, out + AddressLineSize, static_cast<std::uint8_t>(' '));
}

}  // namespace

AddressRecord EncodeAddressRecord(const AddressText& text) {
  AddressRecord record{};
  PutPaddedLine(text.name, record.data());
  PutPaddedLine(text.street, record.data() + AddressLineSize);
  PutPaddedLine(text.city, record.data() + 2 * AddressLineSize);
  return record;
}

AddressText DecodeAddressRecord(std::span<const std::uint8_t, AddressRecordSize> record) {
  return {CountedLine(record.subspan<0, AddressLineSize>()),
          CountedLine(record.subspan<AddressLineSize, AddressLineSize>()),
          CountedLine(record.subspan<2 * AddressLineSize, AddressLineSize>())};
}

}  // namespace printing
