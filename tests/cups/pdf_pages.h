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
// ESC B N (a dot tab) starts the lines that follow N bytes in; 0x17 and
// runs of dots (each byte's top bit the colour, the rest the run's length
// less one) is a line too, as the LabelWriter 4xx drivers send them.
std::vector<GreyImage> ReadDymoLabels(const std::string& bytes, std::string& error);

// The labels a Brother QL would print from what its driver sends it (the
// QL raster commands): one image a label, a raster line (g, its bytes
// PackBits-compressed after M 2) a row of the image as the print head
// holds it, Z a blank row, FF or ^Z the end of a label. The head's pixels
// run from its right end: each row is given in the order the head prints
// it, mirrored, so the image is the label as it comes out, face up.
// Nothing, with `error` set, for a command it does not know.
std::vector<GreyImage> ReadQlLabels(const std::string& bytes, std::string& error);

}  // namespace cups_test
