// The addresses of one input file, CSV or .ADD, as the label would carry
// them: three lines of code page 437 text, a count and a picture.
#pragma once

#include <functional>
#include <string>

#include "printing/text/cp437_text.h"
#include "tools/merge/diagnostics.h"

namespace merge {

enum class InputFormat { ByName, Csv, Add };

struct Address {
  std::string name, street, city;  // code page 437, at most 30 characters each
  int count = 0;                   // 0: the default count
  int picture = 0;                 // 0: the default picture
};

struct InputSettings {
  InputFormat format = InputFormat::ByName;
  std::string encoding = "UTF-8";
  char32_t separator = 0;      // 0: found from the first line
  bool strict = false;         // a line cut at 22 characters is an error
  bool transliterate = false;  // only for what the messages suggest
  int pictures = 9999;         // the highest picture number a row may give
};

// Where an address came from, for messages: "FILE:LINE" or "FILE".
using AddressSink = std::function<void(const Address&, const std::string& where)>;

// Reads one file ("-": standard input) and hands each address that has no
// error to `sink`; every problem goes to `diagnostics`. Empty rows are
// skipped.
void ReadAddresses(const std::string& file, const InputSettings& settings,
                   printing::Cp437Converter& converter, Diagnostics& diagnostics,
                   const AddressSink& sink);

// The format a file is read in: .add by its extension (any case), else CSV.
InputFormat FormatOf(const std::string& file, InputFormat given);

}  // namespace merge
