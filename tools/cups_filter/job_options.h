// What a CUPS job's options say about the label stock to print on.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printing/pages/page_output.h"

namespace cups_filter {

struct StockRequest {
  std::string stock;  // tessivo-stock=NAME; empty when not given
  // The page size of the job: PageSize, else the first size in media (which
  // may also name a tray or a media type: media=Letter,Tray1).
  std::optional<printing::PageSize> pageSize;
  std::string pageSizeName;  // the name pageSize came from
  // Size names given that stand for no size we know, for a warning.
  std::vector<std::string> unknownSizes;
};

// `options` is the filter's fifth argument: name=value pairs as CUPS writes
// them, values quoted or escaped where they hold blanks.
StockRequest ReadJobOptions(const std::string& options);

}  // namespace cups_filter
