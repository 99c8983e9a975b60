// What a CUPS job's options say about the label stock to print on and how
// to place the labels on it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printing/labels/label_placement.h"
#include "printing/pages/page_output.h"
#include "tools/cups_filter/page_size_names.h"

namespace cups_filter {

struct StockRequest {
  std::string stock;  // tessivo-stock=NAME; empty when not given
  // The page size of the job: PageSize, else the first size in media (which
  // may also name a tray or a media type: media=Letter,Tray1), else
  // media-col's media-size. With a PPD, a size of the PPD's that is the same
  // gives its own dimensions and name, as the driver prints it.
  std::optional<printing::PageSize> pageSize;
  std::string pageSizeName;  // the name pageSize came from
  // Size names given that stand for no size we know, for a warning.
  std::vector<std::string> unknownSizes;

  bool fill = false;            // tessivo-fill=true
  bool outline = false;         // tessivo-outline=true
  bool calibration = false;     // tessivo-calibration=true
  int firstLabel = 1;           // tessivo-first-label=N
  printing::PageAdjust adjust;  // tessivo-offset=X,Y and tessivo-scale=SX,SY
  // Options whose value cannot be used (left at their default), for warnings.
  std::vector<std::string> problems;
};

// `options` is the filter's fifth argument: name=value pairs as CUPS writes
// them, values quoted or escaped where they hold blanks. `ppd` is the
// queue's, when it has one.
StockRequest ReadJobOptions(const std::string& options, const QueuePpd* ppd = nullptr);

}  // namespace cups_filter
