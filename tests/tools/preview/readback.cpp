/*
 * Lets tests check drawings by decoding them into plain pixel arrays, and builds the print jobs
 * that they draw. PDF questions go to poppler's command line tools: the command is quoted for the
 * shell, run through a pipe, and its text or PGM output parsed. PNG bytes go through cairo into
 * packed colours, which the grey readers then average. An unreadable image adds a gtest failure
 * and still returns a value, so the calling test goes on.
 */
#include "readback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>

#include "printing/labels/label_bands.h"

namespace preview_test {
namespace {

// A single quote cannot be escaped inside single quotes, so each one closes the word, adds an
// escaped quote and opens it again: a'b becomes 'a'\''b'. Empty text gives '', still one argument.
std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// What a command writes on standard output; its status in `status`.
std::string Capture(const std::string& command, int& status) {
  // The pointer closes the pipe if appending to the string throws.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  if (!pipe) {
    status = -1;
    return out;
  }
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
  // Releasing first leaves the one pclose to this call, which is also where the status comes from.
  status = pclose(pipe.release());
  return out;
}

// Borrows the string, which must outlive the decoding; `at` never passes its size, so the
// subtraction in ReadChunk cannot wrap.
struct PngReader {
  const std::string* bytes;
  std::size_t at = 0;
};

// Cairo expects exactly `length` bytes, so a shorter remainder is an error and not a partial read.
cairo_status_t ReadChunk(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<PngReader*>(closure);
  if (r->bytes->size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
  std::copy_n(r->bytes->data() + r->at, length, data);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
}

// A file that cannot be opened gives an empty string, which DecodePng then reports as not a PNG.
std::string FileBytes(const std::filesystem::path& p) {
  std::FILE* f = std::fopen(p.c_str(), "rb");
  std::string bytes;
  if (!f) return bytes;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  std::fclose(f);
  return bytes;
}

PngColours DecodePng(const std::string& bytes) {
  PngReader reader{&bytes};
  // Cairo returns an error surface and not null on failure, so the status must be asked, and the
  // destroy below fits both cases.
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadChunk, &reader);
  PngColours c;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    c.width = cairo_image_surface_get_width(s);
    c.height = cairo_image_surface_get_height(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    c.pixels.resize(static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height));
    for (int y = 0; y < c.height; ++y) {
      // Rows lie `stride` bytes apart, which may exceed the width's own bytes; the copy is packed
      // without that padding.
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
      for (int x = 0; x < c.width; ++x)
        c.pixels[static_cast<std::size_t>(y * c.width + x)] = row[x] & 0xFFFFFF;
    }
  } else {
    ADD_FAILURE() << "not a PNG image: " << cairo_status_to_string(cairo_surface_status(s));
  }
  cairo_surface_destroy(s);
  return c;
}

// The division truncates: pure red, 0xFF0000, becomes 255 / 3 = 85.
GreyImage Grey(const PngColours& c) {
  GreyImage g{c.width, c.height, {}};
  g.pixels.reserve(c.pixels.size());
  for (std::uint32_t p : c.pixels) {
    g.pixels.push_back(
        static_cast<std::uint8_t>((((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3));
  }
  return g;
}

}  // namespace

double GreyImage::DarknessAt(double x, double y) const {
  // Floor and not a plain cast, which would turn -0.5 into pixel 0 and hide a point outside the
  // image.
  const int px = static_cast<int>(std::floor(x)), py = static_cast<int>(std::floor(y));
  if (px < 0 || py < 0 || px >= width || py >= height) {
    ADD_FAILURE() << "point " << x << ", " << y << " outside the image of " << width << " x "
                  << height;
    return 0;
  }
  return 1.0 - pixels[static_cast<std::size_t>(py * width + px)] / 255.0;
}

std::vector<PageBox> PdfPages(const std::filesystem::path& pdf) {
  int status = 0;
  // Given a page range, pdfinfo prints one size line per page; the high last page takes in the
  // whole file. Blanks in the sscanf pattern match any run of blanks, and lines of another form
  // yield fewer than three values.
  const std::string info =
      Capture("pdfinfo -f 1 -l 1000000 " + Quoted(pdf.string()) + " 2>/dev/null", status);
  std::vector<PageBox> pages;
  if (status != 0) return pages;
  std::istringstream lines(info);
  std::string line;
  while (std::getline(lines, line)) {
    int number = 0;
    PageBox box;
    if (std::sscanf(line.c_str(), "Page %d size: %lf x %lf pts", &number, &box.widthPoints,
                    &box.heightPoints) == 3)
      pages.push_back(box);
  }
  return pages;
}

PdfWindow RenderPdfWindow(const std::filesystem::path& pdf, int page, double dpi, double left,
                          double top, double width, double height) {
  PdfWindow w;
  w.originX = static_cast<int>(std::floor(left * dpi));
  w.originY = static_cast<int>(std::floor(top * dpi));
  // The far edge is rounded up by itself so that partly covered pixels stay in. With left 0.5,
  // width 1 and 75 dpi, the origin is 37 and the edge 113, so 76 pixels; rounding the width alone
  // would give 75.
  const int pw = static_cast<int>(std::ceil((left + width) * dpi)) - w.originX;
  const int ph = static_cast<int>(std::ceil((top + height) * dpi)) - w.originY;
  std::ostringstream command;
  command << "pdftoppm -gray -r " << dpi << " -f " << page << " -l " << page << " -x " << w.originX
          << " -y " << w.originY << " -W " << pw << " -H " << ph << " " << Quoted(pdf.string())
          << " 2>/dev/null";
  int status = 0;
  const std::string pgm = Capture(command.str(), status);
  int maxval = 0, consumed = 0;
  if (status != 0 ||
      std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &w.image.width, &w.image.height, &maxval,
                  &consumed) != 3 ||
      maxval != 255) {
    ADD_FAILURE() << "pdftoppm gave no image: " << command.str();
    return w;
  }
  // Only one byte is skipped, as the first pixel may itself have a blank's value. For "P5", "76
  // 50" and "255" on three lines, consumed is 12 and the pixels start at 13.
  const std::size_t start = static_cast<std::size_t>(consumed) + 1;  // one blank after maxval
  const std::size_t size =
      static_cast<std::size_t>(w.image.width) * static_cast<std::size_t>(w.image.height);
  if (pgm.size() < start + size) {
    ADD_FAILURE() << "pdftoppm's image is short: " << command.str();
    return w;
  }
  w.image.pixels.assign(pgm.begin() + static_cast<std::ptrdiff_t>(start),
                        pgm.begin() + static_cast<std::ptrdiff_t>(start + size));
  return w;
}

GreyImage ReadPng(const std::filesystem::path& png) { return Grey(DecodePng(FileBytes(png))); }
GreyImage ReadPngBytes(const std::string& bytes) { return Grey(DecodePng(bytes)); }
PngColours ReadPngColours(const std::filesystem::path& png) { return DecodePng(FileBytes(png)); }

printing::PictureBytes TestPicture(unsigned seed) {
  printing::PictureBytes record{};
  std::copy(printing::PictureRecordHeader.begin(), printing::PictureRecordHeader.end(),
            record.begin());
  // The standard fixes this generator's sequence, and taking the remainder directly avoids
  // library-dependent distributions, so a seed gives the same picture everywhere.
  std::mt19937 random(seed);
  for (int row = 0; row < printing::PictureHeight; ++row) {
    for (int x = 0; x < printing::PictureWidth; ++x) {
      if (row == 0 || random() % 3 == 0) printing::SetDot(record, x, row);
    }
  }
  return record;
}

std::string CommandOutput(const std::string& command, int& status) {
  return Capture(command, status);
}

std::string ShellQuoted(const std::string& text) { return Quoted(text); }

std::string TessivoJob(const std::vector<printing::PictureBytes>& labels) {
  std::vector<std::string> lines(printing::BandCount);
  // National letters in code page 437 (Ö, ß, ü, é, ñ), drawn as the
  // printer's IBM table draws them.
  lines[2] = "        A. N. \x99ther";
  // The literal is split because a hex escape takes in every hex digit that follows, and the "e"
  // is one.
  lines[6] =
      "        1 High Stra\xE1"
      "e";
  lines[10] = "        Anytown \x81\x82\xA4";
  // With no labels the job is just the two spacing commands, a job that prints nothing.
  std::string job(printing::LineSpacingLabel);
  for (const auto& record : labels) job += printing::EncodeLabel(record, lines);
  job += printing::LineSpacingNormal;
  return job;
}

}  // namespace preview_test
