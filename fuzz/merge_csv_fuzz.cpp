// A list of arbitrary bytes read by tessivo-merge as CSV (its header
// recognised, or lines made by templates) or as vCards, and turned into
// code page 437, under options taken from the first byte. Invariants:
// every address it would print has lines of at most 30 characters, so its
// label carries at most 30 characters beside each band; with --strict none
// has more than the 22 that fit beside the picture; count and picture stay
// in their ranges; the reading always ends.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "printing/labels/label_text.h"
#include "printing/text/cp437_text.h"
#include "tools/merge/address_input.h"
#include "tools/merge/diagnostics.h"

namespace {

using fuzzing::Check;

const fuzzing::ScratchDir& Scratch() { return fuzzing::ProcessScratch("merge-csv"); }

// Messages are not looked at; writing them still runs their formatting.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

printing::Cp437Converter& Converter(bool transliterate) {
  static const auto open = [](bool t) {
    std::string error;
    auto c = printing::Cp437Converter::Open(t, error);
    if (!c) fuzzing::Fail("no code page 437 converter");
    return c;
  };
  static const std::unique_ptr<printing::Cp437Converter> exact = open(false), near = open(true);
  return transliterate ? *near : *exact;
}

// "": UTF-8, or UTF-16 by a byte order mark.
constexpr const char* Encodings[] = {"", "ISO-8859-1", "CP437", "UTF-16"};

const merge::LineTemplate& Template(const char* text) {
  static std::string error;
  static const auto parse = [](const char* t) {
    auto line = merge::ParseTemplate(t, error);
    if (!line) fuzzing::Fail("a fixed template does not parse");
    return *line;
  };
  static const merge::LineTemplate name = parse("{First Name} {Last Name}"),
                                   city = parse("{Postal Code} {2}, {Home City}");
  return std::string_view(text) == "name" ? name : city;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Bits of the first byte: separator (2), encoding (2), transliterate,
  // strict, and the reading: CSV by its header, vCard, CSV by templates, or
  // found from the bytes without a header.
  const std::uint8_t flags = data[0];
  merge::InputSettings settings;
  switch (flags >> 6) {
    case 0:
      settings.format = merge::InputFormat::Csv;
      break;
    case 1:
      settings.format = merge::InputFormat::Vcard;
      break;
    case 2:
      settings.format = merge::InputFormat::Csv;
      settings.lines[0] = Template("name");
      settings.lines[2] = Template("city");
      break;
    default:
      settings.format = merge::InputFormat::ByName;
      settings.noHeader = true;
      break;
  }
  const char32_t separators[] = {0, U',', U';', U'\t'};
  settings.separator = separators[flags & 3];
  settings.encoding = Encodings[(flags >> 2) & 3];
  settings.transliterate = (flags & 0x10) != 0;
  settings.strict = (flags & 0x20) != 0;
  settings.pictures = 3;

  const std::string_view list(reinterpret_cast<const char*>(data) + 1, size - 1);
  Scratch().Write("list.csv", list);

  NullBuffer nothing;
  std::ostream err(&nothing);
  merge::Diagnostics diag(err);
  const merge::AddressSink sink = [&](const merge::Address& a, const merge::Place&) {
    for (const std::string* line : {&a.name, &a.street, &a.city}) {
      Check(line->size() <= printing::LineCapacity, "an address line longer than 30");
      std::size_t visible = line->size();
      while (visible > 0 && ((*line)[visible - 1] == ' ' || (*line)[visible - 1] == '\t'))
        --visible;
      if (settings.strict) Check(visible <= printing::PrintedWidth, "--strict let a long line by");
    }
    Check(a.count >= 0 && a.count <= 999, "a count outside 0 to 999");
    Check(a.picture >= 0 && a.picture <= settings.pictures, "a picture outside the library");
    for (const std::string& text : printing::LabelTextLines(a.name, a.street, a.city))
      Check(text.size() <= printing::LineCapacity, "a printed line longer than 30");
  };
  merge::InputTotals totals;
  merge::ReadAddresses(Scratch() / "list.csv", settings, Converter(settings.transliterate), diag,
                       totals, sink);
  return 0;
}
