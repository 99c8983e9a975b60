// What a CUPS job's options say about the labels' text: the printer's
// character table (tessivo-charset) and how the text is drawn
// (tessivo-text).
#pragma once

#include <string>

#include "printing/labels/text_drawing.h"

namespace cups_filter {

struct TextRequest {
  printing::Charset charset = printing::Charset::Cp437;
  printing::TextStyle text = printing::TextStyle::Draft;
  // The option whose value is none of its names, for an error; empty when
  // both are good or not given.
  std::string badOption;
};

// `options` as ReadJobOptions takes them.
TextRequest ReadTextOptions(const std::string& options);

}  // namespace cups_filter
