// The page size of a CUPS job, from the names CUPS, IPP and PPD files give
// media sizes by.
#pragma once

#include <istream>
#include <optional>
#include <string_view>

#include "printing/pages/page_output.h"

namespace cups_filter {

// The size a media name stands for, as the page is given: width across,
// height down (a portrait roll label stays narrow and long). Understood:
//  - PWG self-describing names, CLASS_NAME_WxHin or _WxHmm, such as
//    oe_30252-address_1.125x3.5in or om_dk1201_90x29mm;
//  - wNNNhNNN, width and height in points (DYMO's 30252 is w81h252);
//  - Custom.WxH in points, or with a unit: Custom.2x3in, Custom.90x29mm, cm;
//  - the common names Letter, Legal, A4 and A5, in any case.
// A PPD's ".Fullbleed" variant is the same size. Nothing for any other name,
// or for a size that is not positive or is larger than any printer's page.
std::optional<printing::PageSize> PageSizeForName(std::string_view name);

// The default page size a PPD file names: its *PaperDimension for the
// *DefaultPageSize, or else what the default's name stands for.
std::optional<printing::PageSize> DefaultPageSizeOfPpd(std::istream& ppd);

}  // namespace cups_filter
