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
  std::size_t bytesPerLine = 0, length = 0, dotTab = 0;
  std::vector<std::vector<std::uint8_t>> lines;  // empty: a blank line
  std::vector<std::size_t> tabs;                 // each line's dot tab
  const auto byte = [&](std::size_t at) -> std::size_t {
    return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0;
  };
  const auto endLabel = [&] {
    GreyImage image;
    std::size_t widest = bytesPerLine;
    for (std::size_t y = 0; y < lines.size(); ++y)
      widest = std::max(widest, tabs[y] + lines[y].size());
    image.width = static_cast<int>(widest * 8);
    image.height = static_cast<int>(std::max(length, lines.size()));
    image.pixels.assign(
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 255);
    for (std::size_t y = 0; y < lines.size(); ++y)
      for (std::size_t x = 0; x < lines[y].size() * 8; ++x)
        if ((lines[y][x / 8] >> (7 - x % 8)) & 1)
          image.pixels[y * static_cast<std::size_t>(image.width) + tabs[y] * 8 + x] = 0;
    labels.push_back(std::move(image));
    lines.clear();
    tabs.clear();
  };
  std::size_t at = 0;
  bool ended = false;  // nothing printed since the last label's end
  while (at < bytes.size()) {
    const std::size_t c = byte(at);
    if (c == 0x16 || c == 0x17) ended = false;
    if (c == 0x16) {  // a line of dots
      if (at + 1 + bytesPerLine > bytes.size()) break;
      lines.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at + 1),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + 1 + bytesPerLine));
      tabs.push_back(dotTab);
      at += 1 + bytesPerLine;
      continue;
    }
    if (c == 0x17) {  // a line of runs: each byte's top bit the colour, the rest length - 1
      std::vector<std::uint8_t> line(bytesPerLine);
      std::size_t x = 0, i = at + 1;
      while (x < bytesPerLine * 8 && i < bytes.size()) {
        const std::size_t run = byte(i) & 0x7f, black = byte(i) & 0x80;
        for (std::size_t k = 0; k <= run && x < bytesPerLine * 8; ++k, ++x)
          if (black) line[x / 8] = static_cast<std::uint8_t>(line[x / 8] | (0x80 >> (x % 8)));
        ++i;
      }
      lines.push_back(std::move(line));
      tabs.push_back(dotTab);
      at = i;
      continue;
    }
    if (c != 0x1b) {
      error = "byte " + std::to_string(c) + " at offset " + std::to_string(at);
      return {};
    }
    const std::size_t command = byte(at + 1);
    if (command == 0x1b) {  // the escapes that clear the printer's buffer
      at += 1;
    } else if (command == 'Q') {  // the head's starting position, 2 bytes
      at += 4;
    } else if (command == 'L') {  // the label's length in lines
      length = byte(at + 2) * 256 + byte(at + 3);
      at += 4;
    } else if (command == 'D') {  // bytes a line
      bytesPerLine = byte(at + 2);
      at += 3;
    } else if (command == '@' || command == 'c' || command == 'd' || command == 'e' ||
               command == 'g' || command == 'h') {  // reset; density and quality
      at += 2;
    } else if (command == 'q') {  // roll
      at += 3;
    } else if (command == 'B') {  // dot tab
      dotTab = byte(at + 2);
      at += 3;
    } else if (command == 'f') {  // feed blank lines
      lines.resize(lines.size() + byte(at + 3));
      tabs.resize(lines.size(), dotTab);
      at += 4;
    } else if (command == 'E' || command == 'G') {  // the end of a label (G: to the next one's top)
      // E after G only ejects the last label.
      if (!(command == 'E' && lines.empty() && ended)) endLabel();
      ended = true;
      at += 2;
      continue;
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

std::vector<GreyImage> ReadQlLabels(const std::string& bytes, std::string& error) {
  std::vector<GreyImage> labels;
  std::vector<std::vector<std::uint8_t>> rows;  // empty: a blank row
  bool packed = false;
  std::size_t widest = 0;
  const auto byte = [&](std::size_t at) -> std::size_t {
    return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0;
  };
  const auto endLabel = [&] {
    GreyImage image;
    image.width = static_cast<int>(widest * 8);
    image.height = static_cast<int>(rows.size());
    image.pixels.assign(
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 255);
    for (std::size_t y = 0; y < rows.size(); ++y)
      for (std::size_t x = 0; x < rows[y].size() * 8; ++x)
        if ((rows[y][x / 8] >> (7 - x % 8)) & 1)
          image.pixels[y * static_cast<std::size_t>(image.width) + (widest * 8 - 1 - x)] = 0;
    labels.push_back(std::move(image));
    rows.clear();
  };
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t c = byte(at);
    if (c == 0) {  // the zeros that clear the printer's buffer
      ++at;
    } else if (c == 0x1b && byte(at + 1) == '@') {  // initialise
      at += 2;
    } else if (c == 0x1b && byte(at + 1) == 'i') {
      const std::size_t command = byte(at + 2);
      if (command == 'S') {  // status request
        at += 3;
      } else if (command == 'a' || command == 'M' || command == 'K' || command == 'A' ||
                 command == 'U' ||
                 command == 'R') {  // raster mode, modes, cut every N; 1-byte setting
        at += 4;
      } else if (command == 'd') {  // margin, 2 bytes
        at += 5;
      } else if (command == 'z') {  // print information, 10 bytes
        at += 13;
      } else {
        error = "ESC i " + std::to_string(command) + " at offset " + std::to_string(at);
        return {};
      }
    } else if (c == 'M') {  // compression mode
      packed = byte(at + 1) == 2;
      at += 2;
    } else if (c == 'g') {  // a raster line: g 0 N, then N bytes
      const std::size_t n = byte(at + 2);
      if (at + 3 + n > bytes.size()) break;
      std::vector<std::uint8_t> row;
      if (!packed) {
        row.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 3),
                   bytes.begin() + static_cast<std::ptrdiff_t>(at + 3 + n));
      } else {
        // PackBits: a count byte k, then k + 1 bytes as they are, or one
        // byte 1 - k times (k negative).
        for (std::size_t i = at + 3; i < at + 3 + n;) {
          const auto k = static_cast<signed char>(byte(i++));
          if (k >= 0) {
            for (int j = 0; j <= k && i < at + 3 + n; ++j)
              row.push_back(static_cast<std::uint8_t>(byte(i++)));
          } else {
            const auto b = static_cast<std::uint8_t>(byte(i++));
            row.insert(row.end(), static_cast<std::size_t>(1 - k), b);
          }
        }
      }
      widest = std::max(widest, row.size());
      rows.push_back(std::move(row));
      at += 3 + n;
    } else if (c == 'Z') {  // a blank row
      rows.emplace_back();
      ++at;
    } else if (c == 0x0c || c == 0x1a) {  // print: the end of a label
      endLabel();
      ++at;
    } else {
      error = "byte " + std::to_string(c) + " at offset " + std::to_string(at);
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
