/*
 * Splits a fixed-size address record into three strings, one from each of its consecutive counted
 * lines.
 */
#include "printing/address_record.h"

#include <algorithm>

namespace printing {

namespace {

std::string CountedLine(std::span<const std::uint8_t, AddressLineSize> bytes) {
  // A length byte larger than the line can hold is capped, so the copy never runs into the next
  // line.
  const std::size_t length = std::min<std::size_t>(bytes[0], AddressLineSize - 1);
  return std::string(reinterpret_cast<const char*>(bytes.data() + 1), length);
}

}  // namespace

AddressText DecodeAddressRecord(std::span<const std::uint8_t, AddressRecordSize> record) {
  return {CountedLine(record.subspan<0, AddressLineSize>()),
          CountedLine(record.subspan<AddressLineSize, AddressLineSize>()),
          CountedLine(record.subspan<2 * AddressLineSize, AddressLineSize>())};
}

}  // namespace printing
