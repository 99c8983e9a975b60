// The page size of a CUPS job, from the names CUPS, IPP and PPD files give
// media sizes by, read through libcups as the queue's driver reads them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "printing/pages/page_output.h"

namespace cups_filter {

// The size a media name stands for, as the page is given: width across,
// height down (a portrait roll label stays narrow and long). Every PWG
// self-describing name (na_index-4x6_4x6in, oe_address-label_1.125x3.5in),
// every PPD and legacy name libcups knows (A6, Letter, iso-a4, 62x29mm,
// Custom.WxH with or without a unit), and the wNNNhNNN names of label PPDs
// (w72h154.1: points, the suffix telling apart two labels of one size). A
// PPD's ".Fullbleed" variant is the same size. Nothing for any other name,
// or for a size that is not positive or is larger than any printer's page.
std::optional<printing::PageSize> PageSizeForName(std::string_view name);

// A page size and the name the queue's driver knows it by.
struct MediaSize {
  printing::PageSize size;
  std::string name;
};

// The queue's PPD, read by libcups.
class QueuePpd {
 public:
  // Nothing, with `error` set, when the file cannot be read as a PPD.
  static std::unique_ptr<QueuePpd> Open(const std::string& path, std::string& error);
  ~QueuePpd();
  QueuePpd(const QueuePpd&) = delete;
  QueuePpd& operator=(const QueuePpd&) = delete;

  // The PPD's size of that name (ppdPageSize: its *PaperDimension), or a
  // custom size the PPD allows (Custom.WxH).
  std::optional<MediaSize> Size(std::string_view name) const;
  // The size the queue prints on when the job names none.
  std::optional<MediaSize> Default() const;
  // The PPD's size of these dimensions, as CUPS matches media to a PPD:
  // within 1.76 mm each way, in the same orientation.
  std::optional<MediaSize> Matching(printing::PageSize page) const;
  // *cupsManualCopies: True when the driver makes no copies itself.
  bool ManualCopies() const;
  // Whether the program `name` is one of the PPD's filters (cupsFilter or
  // cupsFilter2): what driver prints the queue's jobs.
  bool UsesFilter(std::string_view name) const;

 private:
  struct File;
  explicit QueuePpd(File* file);
  File* file_;
};

}  // namespace cups_filter
