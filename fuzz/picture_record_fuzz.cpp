// A picture file of arbitrary bytes read by number, and the record's bands
// encoded for the printer and read back by the preview's interpreter.
// Input: two bytes of picture number (little-endian, signed), then the
// picture file; the text lines beside the bands are cut from the file's
// tail. Invariants: a number is found exactly when the file has a whole
// record for it, and that record is read as stored; the label stream has
// exactly the layout the printer expects, fires only the four lower
// needles, carries no control byte from the text, and prints back as the
// picture's own dots.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/picture_file.h"
#include "fuzz_support.h"
#include "platform/headless_backend.h"
#include "printing/labels/label_bands.h"
#include "printing/stream/printer_stream.h"

namespace {

using fuzzing::Check;

const fuzzing::ScratchDir& Scratch() { return fuzzing::ProcessScratch("picture"); }

void CheckReader(int number, std::string_view file) {
  platform::Settings settings = fuzzing::DriveSettings(Scratch(), Scratch() / "LPT1.PRN");
  Scratch().Write("FUZZ.SHP", file);
  platform::HeadlessSession session(settings);

  platform::DosFile picture;
  Check(app::OpenPictureFile(picture, "FUZZ.shp"), "a readable picture file did not open");
  printing::PictureBytes record{};
  const bool found = app::ReadPicture(picture, number, record);
  const std::size_t whole = file.size() / printing::PictureRecordSize;
  Check(found == (number >= 1 && static_cast<std::size_t>(number) <= whole),
        "a picture found without a whole record, or missed with one");
  if (found) {
    const std::size_t at = static_cast<std::size_t>(number - 1) * printing::PictureRecordSize;
    Check(std::memcmp(record.data(), file.data() + at, printing::PictureRecordSize) == 0,
          "the record read is not the record stored");
  }
  platform::CloseFile(picture);
  Check(platform::LastIoError() == 0, "an error left pending after closing the picture file");
}

std::vector<std::string> TextLines(std::string_view tail) {
  std::vector<std::string> lines;
  while (!tail.empty() && lines.size() < 18) {
    const std::size_t end = tail.find('\n');
    lines.emplace_back(tail.substr(0, std::min<std::size_t>(end, 30)));
    tail = end == std::string_view::npos ? std::string_view() : tail.substr(end + 1);
  }
  return lines;
}

void CheckBands(const printing::PictureBytes& record, const std::vector<std::string>& lines) {
  const std::string stream = printing::EncodeLabel(record, lines);
  std::size_t at = 0;
  auto expect = [&](std::string_view bytes, const char* what) {
    Check(stream.compare(at, bytes.size(), bytes) == 0, what);
    at += bytes.size();
  };
  for (int band = 0; band < printing::BandCount; ++band) {
    const auto i = static_cast<std::size_t>(band);
    if (i < lines.size() && !lines[i].empty()) {
      for (const char c : lines[i]) {
        const auto sent = static_cast<unsigned char>(stream.at(at++));
        const auto typed = static_cast<unsigned char>(c);
        Check(sent >= 32 && sent != 127, "a control byte of the text reached the printer");
        Check(sent == typed || sent == ' ', "a text byte changed on its way to the printer");
      }
      expect("\r", "the text line does not end with CR");
    }
    expect(printing::BitImageHeader, "a band does not start with ESC L 88 0");
    for (int x = 0; x < printing::BandColumns; ++x) {
      const auto column = static_cast<std::uint8_t>(stream.at(at++));
      Check((column & 0xF0) == 0, "a column fires one of the upper four needles");
      for (int k = 0; k < 4; ++k) {
        const bool dot = printing::DotAt(record, x, 4 * band + k);
        Check(dot == (((column >> (3 - k)) & 1) != 0), "a column byte does not match its dots");
      }
    }
    expect(printing::LineEnd, "a band does not end with CR LF");
  }
  for (int n = 0; n < printing::BlankLinesAfter; ++n)
    expect(printing::LineEnd, "a blank line end is missing");
  Check(at == stream.size(), "bytes after the label's last line end");

  // Printed after the label spacing, every dot of the picture is struck
  // once, where the picture has it: a needle row is 1/72 inch, a column
  // 1/120 inch, and the lower four needles of the first band start 4 rows down.
  const std::string job = std::string(printing::LineSpacingLabel) + stream;
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(job.data()), job.size());
  const printing::Printout printed = printing::InterpretStream(bytes);
  Check(printed.warnings.empty(), "the preview warns about a label stream");
  constexpr std::int64_t ColumnX = printing::UnitsPerInchX / 120;
  std::array<std::array<int, printing::PictureWidth>, printing::PictureHeight> struck{};
  for (const printing::Position& p : printed.dots) {
    const std::int64_t x = p.x / ColumnX, row = p.y / printing::NeedlePitchY - 4;
    Check(p.x % ColumnX == 0 && p.y % printing::NeedlePitchY == 0,
          "a dot between the picture's dots");
    Check(x >= 0 && x < printing::PictureWidth && row >= 0 && row < printing::PictureHeight,
          "a dot printed outside the picture");
    ++struck[static_cast<std::size_t>(row)][static_cast<std::size_t>(x)];
  }
  for (int row = 0; row < printing::PictureHeight; ++row) {
    for (int x = 0; x < printing::PictureWidth; ++x) {
      const int times = struck[static_cast<std::size_t>(row)][static_cast<std::size_t>(x)];
      Check(times == (printing::DotAt(record, x, row) ? 1 : 0),
            "a dot printed other than once where the picture has it");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto number = static_cast<std::int16_t>(data[0] | (data[1] << 8));
  const std::string_view file(reinterpret_cast<const char*>(data + 2), size - 2);
  CheckReader(number, file);

  printing::PictureBytes record{};
  std::memcpy(record.data(), file.data(), std::min(file.size(), record.size()));
  const std::string_view tail = file.size() > record.size() ? file.substr(record.size()) : "";
  CheckBands(record, TextLines(tail));
  return 0;
}
