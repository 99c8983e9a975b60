#include "pdf_pages.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "cups_server.h"
#include "support/temp_dir.h"

namespace cups_test {

namespace fs = std::filesystem;

std::optional<std::vector<PageSizePoints>> PdfPageSizes(const std::string& pdf,
                                                        std::string& error) {
  // With a page range pdfinfo gives each page's size, not only the first's.
  const auto run = RunProgram({PDFINFO_PROGRAM, "-f", "1", "-l", "100000", pdf});
  if (!run.status || run.status->code != 0) {
    error = "pdfinfo " + pdf + ": " + run.err;
    return std::nullopt;
  }
  std::vector<PageSizePoints> pages;
  const std::regex size(R"(Page +\d+ size: +([0-9.]+) x ([0-9.]+) pts)");
  std::istringstream lines(run.out);
  std::string line;
  std::smatch m;
  while (std::getline(lines, line))
    if (std::regex_search(line, m, size)) pages.push_back({std::stod(m[1]), std::stod(m[2])});
  return pages;
}

namespace {

// A binary PGM (P5) of 8-bit greys, as pdftoppm -gray writes it.
std::optional<GreyImage> ReadPgm(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  GreyImage image;
  in >> magic >> image.width >> image.height >> maxValue;
  in.get();  // the one blank after the header
  if (!in || magic != "P5" || maxValue != 255) return std::nullopt;
  image.pixels.resize(static_cast<std::size_t>(image.width) *
                      static_cast<std::size_t>(image.height));
  in.read(reinterpret_cast<char*>(image.pixels.data()),
          static_cast<std::streamsize>(image.pixels.size()));
  if (!in) return std::nullopt;
  return image;
}

}  // namespace

std::vector<GreyImage> RenderPdf(const std::string& pdf, int dpi, std::string& error) {
  testing_support::TempDir out;
  const auto run =
      RunProgram({PDFTOPPM_PROGRAM, "-gray", "-r", std::to_string(dpi), pdf, out / "page"});
  if (!run.status || run.status->code != 0) {
    error = "pdftoppm " + pdf + ": " + run.err;
    return {};
  }
  // page-1.pgm, or page-01.pgm and so on: as many digits as the last page
  // needs, so the names sort in page order.
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(out.path())) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<GreyImage> pages;
  for (const fs::path& file : files) {
    auto image = ReadPgm(file);
    if (!image) {
      error = "pdftoppm wrote an unreadable " + file.filename().string();
      return {};
    }
    pages.push_back(std::move(*image));
  }
  return pages;
}

std::vector<GreyImage> ReadDymoLabels(const std::string& bytes, std::string& error) {
  std::vector<GreyImage> labels;
  std::size_t bytesPerLine = 0, length = 0;
  std::vector<std::vector<std::uint8_t>> lines;  // empty: a blank line
  const auto byte = [&](std::size_t at) -> std::size_t {
    return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0;
  };
  const auto endLabel = [&] {
    GreyImage image;
    image.width = static_cast<int>(bytesPerLine * 8);
    image.height = static_cast<int>(std::max(length, lines.size()));
    image.pixels.assign(
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 255);
    for (std::size_t y = 0; y < lines.size(); ++y)
      for (std::size_t x = 0; x < lines[y].size() * 8; ++x)
        if ((lines[y][x / 8] >> (7 - x % 8)) & 1)
          image.pixels[y * static_cast<std::size_t>(image.width) + x] = 0;
    labels.push_back(std::move(image));
    lines.clear();
  };
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t c = byte(at);
    if (c == 0x16) {  // a line of dots
      if (at + 1 + bytesPerLine > bytes.size()) break;
      lines.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at + 1),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + 1 + bytesPerLine));
      at += 1 + bytesPerLine;
      continue;
    }
    if (c != 0x1b) {
      error = "byte " + std::to_string(c) + " at offset " + std::to_string(at);
      return {};
    }
    const std::size_t command = byte(at + 1);
    if (command == 0x1b) {  // the escapes that clear the printer's buffer
      at += 1;
    } else if (command == 'L') {  // the label's length in lines
      length = byte(at + 2) * 256 + byte(at + 3);
      at += 4;
    } else if (command == 'D') {  // bytes a line
      bytesPerLine = byte(at + 2);
      at += 3;
    } else if (command == '@' || command == 'c' || command == 'd' || command == 'e' ||
               command == 'g' || command == 'h') {  // reset; density and quality
      at += 2;
    } else if (command == 'q' || command == 'B') {  // roll; dot tab
      at += 3;
    } else if (command == 'f') {  // feed blank lines
      lines.resize(lines.size() + byte(at + 3));
      at += 4;
    } else if (command == 'E') {  // the end of a label
      endLabel();
      at += 2;
    } else {
      error = "ESC " + std::to_string(command) + " at offset " + std::to_string(at);
      return {};
    }
  }
  if (at != bytes.size()) {
    error = "the output ends inside a command";
    return {};
  }
  return labels;
}

}  // namespace cups_test
