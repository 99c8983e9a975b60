// An address file (.ADD) of arbitrary bytes read by tessivo-merge, as its
// extension or --format add chooses, with --strict from the first byte.
// Invariants: a file shorter than one record gives no address and one
// error; a longer one gives the three lines its first record holds, exactly
// as the label program's F6 loads them (each at most 30 characters,
// whatever its length byte says), or with --strict an error for a line the
// label cannot print whole; the count and picture are left to the command
// line; every message is one line without control characters.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "printing/labels/address_record.h"
#include "printing/labels/label_text.h"
#include "printing/text/cp437_text.h"
#include "tools/merge/address_input.h"
#include "tools/merge/diagnostics.h"

namespace {

using fuzzing::Check;

const fuzzing::ScratchDir& Scratch() { return fuzzing::ProcessScratch("merge-add"); }

printing::Cp437Converter& Converter() {
  static const std::unique_ptr<printing::Cp437Converter> converter = [] {
    std::string error;
    auto c = printing::Cp437Converter::Open(false, error);
    if (!c) fuzzing::Fail("no code page 437 converter");
    return c;
  }();
  return *converter;
}

// The line of a record at `offset` as the label program reads it, written
// out here apart from the merge's reader: the length byte counts up to 30.
std::string LineAt(std::string_view file, std::size_t offset) {
  const std::size_t length = std::min<std::size_t>(static_cast<std::uint8_t>(file[offset]), 30);
  return std::string(file.substr(offset + 1, length));
}

std::size_t Visible(const std::string& line) {
  std::size_t n = line.size();
  while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t')) --n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  merge::InputSettings settings;
  settings.strict = (flags & 1) != 0;
  // By the extension, in any case, or by --format add whatever the name.
  const char* const names[] = {"list.add", "LIST.ADD", "list.txt", "list.Add"};
  const std::string name = names[(flags >> 1) & 3];
  settings.format = name == "list.txt" ? merge::InputFormat::Add : merge::InputFormat::ByName;
  const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
  Scratch().KeepOnly({});
  Scratch().Write(name, file);

  std::ostringstream err;
  merge::Diagnostics diag(err);
  int addresses = 0;
  const merge::AddressSink sink = [&](const merge::Address& a, const merge::Place&) {
    ++addresses;
    Check(a.name == LineAt(file, 0) && a.street == LineAt(file, printing::AddressLineSize) &&
              a.city == LineAt(file, 2 * printing::AddressLineSize),
          "the lines are not those the label program loads");
    Check(a.count == 0 && a.picture == 0, "an address file gave a count or a picture");
    for (const std::string* line : {&a.name, &a.street, &a.city}) {
      Check(line->size() <= printing::LineCapacity, "an address line longer than 30");
      if (settings.strict) Check(Visible(*line) <= printing::PrintedWidth, "--strict let it by");
    }
  };
  merge::InputTotals totals;
  merge::ReadAddresses(Scratch() / name, settings, Converter(), diag, totals, sink);

  if (file.size() < printing::AddressRecordSize) {
    Check(addresses == 0 && diag.errors() == 1, "a short file was not one error");
  } else {
    Check(addresses + diag.errors() >= 1, "a whole record gave neither an address nor an error");
    Check(addresses <= 1, "one record gave more than one address");
    if (!settings.strict) Check(addresses == 1, "a whole record was refused without --strict");
  }
  const std::string said = err.str();
  for (std::size_t i = 0; i < said.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(said[i]);
    Check(c >= 0x20 ? c != 0x7f : c == '\n', "a control character in a message");
  }
  return 0;
}
