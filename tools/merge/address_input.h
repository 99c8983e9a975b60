// The addresses of one input file, CSV, vCard or .ADD, as the label would
// carry them: three lines of code page 437 text, a count and a picture.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "printing/text/cp437_text.h"
#include "tools/merge/diagnostics.h"
#include "tools/merge/line_template.h"

namespace merge {

enum class InputFormat { ByName, Csv, Vcard, Add };

struct Address {
  std::string name, street, city;  // code page 437, at most 30 characters each
  int count = 0;                   // 0: the default count
  int picture = 0;                 // 0: the default picture
};

struct InputSettings {
  InputFormat format = InputFormat::ByName;
  std::string encoding;        // empty: UTF-8, or UTF-16 by its byte order mark
  char32_t separator = 0;      // 0: found from the first rows
  bool noHeader = false;       // the first row is an address
  bool strict = false;         // a line cut at 22 characters is an error
  bool transliterate = false;  // only for what the messages suggest
  int pictures = 9999;         // the highest picture number a row may give
  // --line1..3: the label's lines from the columns the user names; a line
  // without one is made from the columns the header names.
  std::array<std::optional<LineTemplate>, 3> lines;
};

// What was read but not printed, for the summary.
struct InputTotals {
  std::uint64_t nothingToPrint = 0;  // rows and cards whose three lines are empty
  std::uint64_t noAddress = 0;       // vCards without an address
  std::uint64_t moreAddresses = 0;   // a contact's addresses beside the one printed
};

// Where an address came from, for messages: the file and its line.
using AddressSink = std::function<void(const Address&, const Place& where)>;

// Reads one file ("-": standard input) and hands each address that has no
// error to `sink`; every problem goes to `diagnostics`. Rows without any
// line to print are skipped and counted.
void ReadAddresses(const std::string& file, const InputSettings& settings,
                   printing::Cp437Converter& converter, Diagnostics& diagnostics,
                   InputTotals& totals, const AddressSink& sink);

// The format a file is read in when none is given: .add and .vcf by their
// extension (any case), else vCard or CSV by what it begins with.
InputFormat FormatOf(const std::string& file, InputFormat given);

}  // namespace merge
