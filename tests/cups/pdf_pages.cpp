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
  image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
  if (!in) return std::nullopt;
  return image;
}

}  // namespace

std::vector<GreyImage> RenderPdf(const std::string& pdf, int dpi, std::string& error) {
  testing_support::TempDir out;
  const auto run = RunProgram({PDFTOPPM_PROGRAM, "-gray", "-r", std::to_string(dpi), pdf, out / "page"});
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

}  // namespace cups_test
