// A PDF as poppler-utils see it: the size of every page (pdfinfo) and every
// page drawn in grey (pdftoppm).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cups_test {

struct PageSizePoints {
  double width = 0, height = 0;
};

// Nothing when pdfinfo cannot read the file; `error` says what it said.
std::optional<std::vector<PageSizePoints>> PdfPageSizes(const std::string& pdf, std::string& error);

struct GreyImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // row by row, 0 black, 255 white
  std::uint8_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// Every page at `dpi` pixels per inch, in page order.
std::vector<GreyImage> RenderPdf(const std::string& pdf, int dpi, std::string& error);

// The labels a DYMO LabelWriter would print from what CUPS' own DYMO driver
// (rastertolabel) sends it: one image a label, as long as the label (ESC L),
// its lines as wide as the driver sends them (ESC D), 0x16 and a line of
// dots, or ESC f 1 N for N blank lines; ESC E ends a label. Nothing, with
// `error` set, for a command it does not know.
std::vector<GreyImage> ReadDymoLabels(const std::string& bytes, std::string& error);

}  // namespace cups_test
