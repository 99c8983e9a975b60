/*
 * Reads a job's option string into a StockRequest. libcups splits the string once, the tessivo
 * options are taken from the result, and a page size is then looked for in one source after
 * another until one yields a size. A value that cannot be used does not stop the reading: it
 * leaves a line in problems or a name in unknownSizes, and the caller gets a filled request either
 * way.
 */
#include "tools/cups_filter/job_options.h"

#include <cups/cups.h>

#include <charconv>
#include <memory>

namespace cups_filter {

namespace {

constexpr double HundredthsOfMmPerInch = 2540;
constexpr int MaxFirstLabel = 20000;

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
  int count() const { return count_; }
  cups_option_t* options() const { return options_; }

 private:
  // Stays declared before count_: members are initialised in this order and the constructor fills
  // options_ while initialising count_, so the other order would set the pointer back to null and
  // lose the array.
  cups_option_t* options_ = nullptr;
  int count_ = 0;
};

struct IppFree {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};

// A size name through the PPD first (its names and custom sizes), then as
// PWG, IPP and PPD names go; a size the PPD has gives the PPD's.
std::optional<MediaSize> Resolve(std::string_view name, const QueuePpd* ppd) {
  if (ppd) {
    if (auto size = ppd->Size(name)) return size;
  }
  const auto size = PageSizeForName(name);
  if (!size) return std::nullopt;
  if (ppd) {
    // With na_index-4x6_4x6in and a PPD that lists 4 x 6 in as w288h432, the name lookup above
    // fails, but 288 / 72 by 432 / 72 matches here and the PPD's name is returned.
    if (auto same = ppd->Matching(*size)) return same;
  }
  return MediaSize{*size, std::string(name)};
}

// media-col={media-size={x-dimension=N y-dimension=N}}, hundredths of mm.
std::optional<MediaSize> MediaCol(const ParsedOptions& parsed, const QueuePpd* ppd) {
  const auto value = parsed.Get("media-col");
  if (!value) return std::nullopt;
  std::unique_ptr<ipp_t, IppFree> ipp(ippNew());
  cups_option_t one{const_cast<char*>("media-col"), const_cast<char*>(value->c_str())};
  cupsEncodeOptions2(ipp.get(), 1, &one, IPP_TAG_JOB);
  ipp_attribute_t* x =
      ippFindAttribute(ipp.get(), "media-col/media-size/x-dimension", IPP_TAG_INTEGER);
  ipp_attribute_t* y =
      ippFindAttribute(ipp.get(), "media-col/media-size/y-dimension", IPP_TAG_INTEGER);
  if (x == nullptr || y == nullptr) return std::nullopt;
  // 4 x 6 in arrives as 10160 by 15240: 10160 / 2540 = 4 and 15240 / 2540 = 6.
  const double w = ippGetInteger(x, 0) / HundredthsOfMmPerInch;
  const double h = ippGetInteger(y, 0) / HundredthsOfMmPerInch;
  if (!(w > 0 && h > 0 && w <= 200 && h <= 200)) return std::nullopt;
  if (ppd) {
    if (auto same = ppd->Matching({w, h})) return same;
  }
  return MediaSize{{w, h}, "media-col"};
}

bool Yes(const std::string& value) {
  return value == "true" || value == "yes" || value == "on" || value == "1";
}

// An option not given leaves `flag` as it was, and so does a bad value, which also adds a problem.
// Case counts: "True" is a bad value. A bare tessivo-fill works because libcups stores "true" for
// a name without a value.
void Flag(const ParsedOptions& parsed, const char* name, bool& flag,
          std::vector<std::string>& problems) {
  const auto value = parsed.Get(name);
  if (!value) return;
  if (Yes(*value)) {
    flag = true;
  } else if (*value == "false" || *value == "no" || *value == "off" || *value == "0") {
    flag = false;
  } else {
    problems.push_back(std::string(name) + " takes true or false");
  }
}

}  // namespace

StockRequest ReadJobOptions(const std::string& options, const QueuePpd* ppd) {
  const ParsedOptions parsed(options);
  StockRequest request;
  if (auto stock = parsed.Get("tessivo-stock")) request.stock = *stock;
  Flag(parsed, "tessivo-fill", request.fill, request.problems);
  Flag(parsed, "tessivo-outline", request.outline, request.problems);
  Flag(parsed, "tessivo-calibration", request.calibration, request.problems);
  if (auto first = parsed.Get("tessivo-first-label")) {
    int n = 0;
    // The whole value must be digits in range: "25" gives 25, while "25a" stops before its end and
    // "0" is below 1.
    const auto [at, ec] = std::from_chars(first->data(), first->data() + first->size(), n);
    if (ec != std::errc() || at != first->data() + first->size() || n < 1 || n > MaxFirstLabel) {
      request.problems.push_back("tessivo-first-label takes a label number from 1");
    } else {
      request.firstLabel = n;
    }
  }
  std::string error;
  if (auto offset = parsed.Get("tessivo-offset");
      offset && !printing::ParseOffset(*offset, request.adjust, error))
    request.problems.push_back("tessivo-offset: " + error);
  if (auto scale = parsed.Get("tessivo-scale");
      scale && !printing::ParseScale(*scale, request.adjust, error))
    request.problems.push_back("tessivo-scale: " + error);

  // The size is looked for last because the first one found returns at once; an option read
  // further down would be skipped.
  const auto take = [&](const MediaSize& size) {
    request.pageSize = size.size;
    request.pageSizeName = size.name;
  };
  if (auto name = parsed.Get("PageSize")) {
    if (auto size = Resolve(*name, ppd)) {
      take(*size);
      return request;
    }
    request.unknownSizes.push_back(*name);
  }
  if (auto media = parsed.Get("media")) {
    std::string_view rest = *media;
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      const std::string_view keyword = rest.substr(0, comma);
      // The last keyword needs its own case: npos + 1 wraps to 0, so substr would give the same
      // text again and the loop would not end.
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      if (auto size = Resolve(keyword, ppd)) {
        take(*size);
        return request;
      }
    }
    // The whole list is noted, and only when no keyword gave a size, since a keyword without one
    // may be a tray.
    request.unknownSizes.push_back(*media);
  }
  if (auto size = MediaCol(parsed, ppd)) take(*size);
  return request;
}

}  // namespace cups_filter
