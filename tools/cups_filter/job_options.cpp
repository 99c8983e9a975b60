#include "tools/cups_filter/job_options.h"

#include <cups/cups.h>

#include "tools/cups_filter/page_size_names.h"

namespace cups_filter {

namespace {

// cupsParseOptions' array, freed on every way out.
class ParsedOptions {
 public:
  explicit ParsedOptions(const std::string& text)
      : count_(cupsParseOptions(text.c_str(), 0, &options_)) {}
  ~ParsedOptions() { cupsFreeOptions(count_, options_); }
  ParsedOptions(const ParsedOptions&) = delete;
  ParsedOptions& operator=(const ParsedOptions&) = delete;

  std::optional<std::string> Get(const char* name) const {
    const char* value = cupsGetOption(name, count_, options_);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }

 private:
  cups_option_t* options_ = nullptr;
  int count_ = 0;
};

}  // namespace

StockRequest ReadJobOptions(const std::string& options) {
  const ParsedOptions parsed(options);
  StockRequest request;
  if (auto stock = parsed.Get("tessivo-stock")) request.stock = *stock;

  if (auto name = parsed.Get("PageSize")) {
    if (auto size = PageSizeForName(*name)) {
      request.pageSize = size;
      request.pageSizeName = *name;
      return request;
    }
    request.unknownSizes.push_back(*name);
  }
  if (auto media = parsed.Get("media")) {
    std::string_view rest = *media;
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      const std::string_view keyword = rest.substr(0, comma);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      if (auto size = PageSizeForName(keyword)) {
        request.pageSize = size;
        request.pageSizeName = std::string(keyword);
        return request;
      }
    }
    request.unknownSizes.push_back(*media);
  }
  return request;
}

}  // namespace cups_filter
