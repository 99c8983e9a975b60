/*
 * Looks up the two text options in the job's option string and keeps the default of one not given;
 * when both values are bad, badOption names the charset.
 */
#include "tools/cups_filter/text_options.h"

#include <cups/cups.h>

namespace cups_filter {

TextRequest ReadTextOptions(const std::string& options) {
  cups_option_t* parsed = nullptr;
  const int count = cupsParseOptions(options.c_str(), 0, &parsed);
  TextRequest request;
  if (const char* v = cupsGetOption("tessivo-charset", count, parsed)) {
    if (!printing::ParseCharset(v, request.charset)) request.badOption = "tessivo-charset";
  }
  if (const char* v = cupsGetOption("tessivo-text", count, parsed)) {
    if (!printing::ParseTextStyle(v, request.text) && request.badOption.empty())
      request.badOption = "tessivo-text";
  }
  // Both values point into this array, so it is freed after the last is parsed.
  cupsFreeOptions(count, parsed);
  return request;
}

}  // namespace cups_filter
