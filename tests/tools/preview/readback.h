// Reading a drawing back as a reader of it would: a PDF's pages through
// poppler-utils (pdfinfo for their sizes, pdftoppm for their pixels) and a
// PNG through cairo; and the Tessivo jobs the tests draw.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "printing/library/picture_record.h"

namespace preview_test {

struct PageBox {
  double widthPoints = 0, heightPoints = 0;
};

// Every page's size, in order; empty if pdfinfo cannot read the file.
std::vector<PageBox> PdfPages(const std::filesystem::path& pdf);

// Grey pixels, 0 black to 255 white, row after row.
struct GreyImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  // Darkness 0 (white) to 1 (black) of the pixel that holds the point
  // (x, y), in pixels from the image's top left corner.
  double DarknessAt(double x, double y) const;
};

// A window of `page` (from 1) rendered at `dpi`: the rectangle whose top
// left corner is (left, top) inches from the page's, `width` x `height`
// inches. The image's origin is that corner rounded down to a pixel;
// `originX`, `originY` say where it is, in pixels of the whole page.
struct PdfWindow {
  GreyImage image;
  int originX = 0, originY = 0;
};
PdfWindow RenderPdfWindow(const std::filesystem::path& pdf, int page, double dpi, double left,
                          double top, double width, double height);

// A PNG file or bytes as a grey image (the mean of its channels).
GreyImage ReadPng(const std::filesystem::path& png);
GreyImage ReadPngBytes(const std::string& bytes);
// The colour (0xRRGGBB) of a PNG's pixel, and the size of the image.
struct PngColours {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};
PngColours ReadPngColours(const std::filesystem::path& png);

// What a shell command writes on standard output; its wait status in `status`.
std::string CommandOutput(const std::string& command, int& status);
// `text` as one word of a shell command.
std::string ShellQuoted(const std::string& text);

// A picture of scattered dots, different for every seed, with its top row
// full so that a label off by a row shows.
printing::PictureBytes TestPicture(unsigned seed);

// A print job as tessivo sends it: the label line spacing, one label per
// picture (each with the same address, national letters in it, beside
// bands 2, 6 and 10), the normal spacing again.
std::string TessivoJob(const std::vector<printing::PictureBytes>& labels);

}  // namespace preview_test
