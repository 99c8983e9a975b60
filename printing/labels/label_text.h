// The text of a label: which print lines carry the address, and how an
// address line is placed right of the picture.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace printing {

// Every line of the label form holds at most 30 characters.
inline constexpr std::size_t LineCapacity = 30;
// The text starts 8 characters in, clear of the picture, so only the first
// 22 characters of an address line reach the paper.
inline constexpr std::size_t AddressIndent = 8;
inline constexpr std::size_t PrintedWidth = LineCapacity - AddressIndent;

// Only these lines of a label ever hold text: name, street, city/state/zip.
inline constexpr int NameLine = 2, StreetLine = 6, CityLine = 10;
inline constexpr std::array<int, 3> AddressLines = {NameLine, StreetLine, CityLine};

// The first 30 characters, as the form keeps them.
std::string CutToLine(std::string_view text);

// 8 blanks and the line, cut to 30: never empty, so the line is always sent.
std::string PrefixAddressLine(std::string_view line);

// The 13 lines beside the bands of a label with this address: the address
// lines prefixed, every other line empty.
std::vector<std::string> LabelTextLines(std::string_view name, std::string_view street,
                                        std::string_view city);

}  // namespace printing
