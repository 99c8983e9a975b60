#include "tools/merge/address_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>

#include "platform/text.h"
#include "printing/host/host_files.h"
#include "printing/labels/address_record.h"
#include "printing/labels/label_text.h"
#include "tools/merge/csv_reader.h"
#include "tools/merge/text_decoder.h"

namespace merge {

namespace {

using printing::LineCapacity;
using printing::PrintedWidth;

constexpr int MaxCount = 999;

class InputFile {
 public:
  explicit InputFile(const std::string& file) {
    if (file == "-") {
      fd_ = STDIN_FILENO;
      return;
    }
    fd_ = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    owned_ = fd_ >= 0;
  }
  ~InputFile() {
    if (owned_) close(fd_);
  }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  bool owned_ = false;
};

std::string Where(const std::string& file, int line) { return file + ":" + std::to_string(line); }
std::string Where(const std::string& file, Position at) {
  return Where(file, at.line) + ":" + std::to_string(at.column);
}

bool IsBlank(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool BlankField(const Field& f) {
  if (f.length > f.text.size()) return false;
  for (char32_t c : f.text)
    if (!IsBlank(c)) return false;
  return true;
}

// The field without blanks around it, in lower case: how a header names a
// column. Only ASCII can name one.
std::string HeaderName(const Field& f) {
  std::size_t from = 0, to = f.text.size();
  while (from < to && IsBlank(f.text[from])) ++from;
  while (to > from && IsBlank(f.text[to - 1])) --to;
  std::string name;
  for (std::size_t i = from; i < to; ++i) {
    const char32_t c = f.text[i];
    if (c >= 0x80) return {};
    name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return name;
}

// Characters of a text of code page 437 bytes, trailing blanks not counted:
// blanks that are cut off lose nothing.
std::size_t VisibleLength(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
  return n;
}

// The 22 characters that fit beside the picture and the 30 the form keeps:
// a warning, or with `strict` an error (false).
// `length`: the characters of the whole line before it was cut to 30.
bool CheckWidth(std::string_view line, std::size_t length, bool cut, const char* what,
                const std::string& where, bool strict, Diagnostics& diag) {
  const std::size_t visible = VisibleLength(line);
  std::string text;
  std::string rest;
  if (cut) {
    text = std::string("the ") + what + " line has " + std::to_string(length) + " characters";
    rest = "; the form keeps 30 and 22 of them are printed";
  } else if (visible > PrintedWidth) {
    text = std::string("the ") + what + " line has " + std::to_string(visible) +
           " characters; 22 fit beside the picture";
    rest = ", the rest is not printed";
  } else {
    return true;
  }
  if (strict) {
    diag.Error(where, text);
    return false;
  }
  diag.Warning(where, text + rest);
  return true;
}

struct Columns {
  int name = 0, street = 1, city = 2;
  int count = -1, picture = -1;
};

const Field* FieldAt(const Record& r, int column) {
  if (column < 0 || static_cast<std::size_t>(column) >= r.fields.size()) return nullptr;
  return &r.fields[static_cast<std::size_t>(column)];
}

class CsvAddresses {
 public:
  CsvAddresses(const std::string& file, const InputSettings& settings,
               printing::Cp437Converter& converter, Diagnostics& diagnostics,
               const AddressSink& sink)
      : file_(file), settings_(settings), converter_(converter), diag_(diagnostics), sink_(sink) {}

  void Read(int fd) {
    std::string error;
    const auto decoder = TextDecoder::Open(fd, settings_.encoding, error);
    if (!decoder) {
      diag_.Error("", error);
      return;
    }
    CsvReader reader(*decoder, settings_.separator);
    Record record;
    bool first = true;
    for (;;) {
      const CsvReader::Status status = reader.Next(record);
      if (status == CsvReader::Status::End) return;
      if (status == CsvReader::Status::Error) {
        diag_.Error(Where(file_, reader.errorAt()), reader.error());
        return;
      }
      if (EmptyRow(record)) continue;
      if (first) {
        first = false;
        if (TakeHeader(record)) continue;
      }
      Row(record);
    }
  }

 private:
  bool EmptyRow(const Record& r) const {
    for (const Field& f : r.fields)
      if (!BlankField(f)) return false;
    return true;
  }

  // A first row that names the three address columns is a header; one
  // that names only some is read as an address, which is worth a word.
  bool TakeHeader(const Record& r) {
    static constexpr std::array<const char*, 5> Names = {"name", "street", "city", "count",
                                                         "picture"};
    std::array<int, 5> found = {-1, -1, -1, -1, -1};
    std::array<int, 5> times = {};
    for (std::size_t i = 0; i < r.fields.size(); ++i) {
      const std::string n = HeaderName(r.fields[i]);
      for (std::size_t k = 0; k < Names.size(); ++k) {
        if (n != Names[k]) continue;
        if (times[k]++ == 0) found[k] = static_cast<int>(i);
      }
    }
    if (found[0] < 0 || found[1] < 0 || found[2] < 0) {
      for (std::size_t k = 0; k < Names.size(); ++k) {
        if (found[k] < 0) continue;
        diag_.Warning(Where(file_, r.line),
                      std::string("the first row names the ") + Names[k] +
                          " column but not all of name, street and city, so it is read as an "
                          "address");
        break;
      }
      return false;
    }
    for (std::size_t i = 0; i < r.fields.size(); ++i) {
      const std::string n = HeaderName(r.fields[i]);
      if (n.empty()) continue;
      bool known = false;
      for (std::size_t k = 0; k < Names.size(); ++k) {
        if (n != Names[k]) continue;
        known = true;
        if (found[k] != static_cast<int>(i)) {
          diag_.Error(Where(file_, r.fields[i].start),
                      std::string("the header names the ") + Names[k] + " column twice");
        }
      }
      if (!known) {
        diag_.Warning(Where(file_, r.fields[i].start),
                      "the column \"" + converter_.Utf8(r.fields[i].text) +
                          "\" is not printed (a label takes name, street, city, count and "
                          "picture)");
      }
    }
    columns_ = {found[0], found[1], found[2], found[3], found[4]};
    return true;
  }

  // A count or picture cell: empty gives 0 (the default).
  std::optional<int> Number(const Field* f, const char* what, int highest) {
    if (!f || BlankField(*f)) return 0;
    const std::string text = HeaderName(*f);  // blanks around it do not matter
    int value = 0;
    bool digits = !text.empty() && text.size() <= 4;
    for (char c : text) {
      if (c < '0' || c > '9') digits = false;
      if (digits) value = value * 10 + (c - '0');
    }
    if (!digits || value < 1 || value > highest) {
      diag_.Error(Where(file_, f->start),
                  std::string("the ") + what + " must be a number from 1 to " +
                      std::to_string(highest) + ", not \"" + converter_.Utf8(f->text) + "\"");
      return std::nullopt;
    }
    return value;
  }

  // The line as the form keeps it; nothing when a character has no letter
  // in code page 437.
  std::optional<std::string> Line(const Field* f, const char* what) {
    std::string out;
    if (!f) return out;
    std::size_t i = 0;
    for (; i < f->text.size() && out.size() < LineCapacity; ++i) {
      // A line break inside quotes is no line of the label.
      const char32_t c = f->text[i] == '\n' ? U' ' : f->text[i];
      if (!converter_.Append(c, out)) {
        diag_.Error(Where(file_, f->at[i]),
                    platform::Concat("\"", converter_.Utf8(std::u32string(1, c)), "\" (U+", Hex(c),
                                     ") in the ", what, " line has no letter in code page 437",
                                     settings_.transliterate
                                         ? ", nor any near it"
                                         : " (--transliterate prints the nearest letters)"));
        return std::nullopt;
      }
    }
    bool cut = out.size() > LineCapacity || f->length > f->text.size();
    for (std::size_t j = i; j < f->text.size(); ++j)
      if (!IsBlank(f->text[j])) cut = true;
    // Characters in all, blanks at the end not counted when they were kept.
    std::size_t length = f->length;
    if (f->length == f->text.size()) {
      while (length > 0 && IsBlank(f->text[length - 1])) --length;
    }
    length = std::max(length, i + (out.size() > LineCapacity ? 1 : 0));
    out.resize(std::min(out.size(), LineCapacity));
    if (!CheckWidth(out, length, cut, what, Where(file_, f->start.line), settings_.strict, diag_))
      return std::nullopt;
    return out;
  }

  static std::string Hex(char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(c));
    return buf;
  }

  void Row(const Record& r) {
    const int errorsBefore = diag_.errors();
    Address a;
    const auto name = Line(FieldAt(r, columns_.name), "name");
    const auto street = Line(FieldAt(r, columns_.street), "street");
    const auto city = Line(FieldAt(r, columns_.city), "city");
    const auto count = Number(FieldAt(r, columns_.count), "count", MaxCount);
    const auto picture = Number(FieldAt(r, columns_.picture), "picture", settings_.pictures);
    if (diag_.errors() != errorsBefore || !name || !street || !city || !count || !picture) return;
    a.name = *name;
    a.street = *street;
    a.city = *city;
    a.count = *count;
    a.picture = *picture;
    sink_(a, Where(file_, r.line));
  }

  const std::string& file_;
  const InputSettings& settings_;
  printing::Cp437Converter& converter_;
  Diagnostics& diag_;
  const AddressSink& sink_;
  Columns columns_;
};

}  // namespace

namespace {

void ReadAddFile(int fd, const std::string& file, const InputSettings& settings, Diagnostics& diag,
                 const AddressSink& sink) {
  std::array<std::uint8_t, printing::AddressRecordSize> record{};
  std::size_t got = 0;
  while (got < record.size()) {
    const ssize_t n = read(fd, record.data() + got, record.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      diag.Error(file, std::string("cannot be read: ") + std::strerror(errno));
      return;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Half a record would give lines that were never saved together.
  if (got < record.size()) {
    diag.Error(file, "not an address file: it holds " + std::to_string(got) +
                         " bytes, an address file 93");
    return;
  }
  const printing::AddressText text = printing::DecodeAddressRecord(record);
  const int errorsBefore = diag.errors();
  CheckWidth(text.name, text.name.size(), false, "name", file, settings.strict, diag);
  CheckWidth(text.street, text.street.size(), false, "street", file, settings.strict, diag);
  CheckWidth(text.city, text.city.size(), false, "city", file, settings.strict, diag);
  if (diag.errors() != errorsBefore) return;
  Address a;
  a.name = text.name;
  a.street = text.street;
  a.city = text.city;
  sink(a, file);
}

}  // namespace

InputFormat FormatOf(const std::string& file, InputFormat given) {
  if (given != InputFormat::ByName) return given;
  const std::size_t dot = file.rfind('.');
  const bool add = dot != std::string::npos && file.find('/', dot) == std::string::npos &&
                   printing::LowerAscii(file.substr(dot)) == ".add";
  return add ? InputFormat::Add : InputFormat::Csv;
}

void ReadAddresses(const std::string& file, const InputSettings& settings,
                   printing::Cp437Converter& converter, Diagnostics& diagnostics,
                   const AddressSink& sink) {
  const std::string shown = file == "-" ? "standard input" : file;
  InputFile input(file);
  if (input.fd() < 0) {
    diagnostics.Error(shown, std::string("cannot be opened: ") + std::strerror(errno));
    return;
  }
  if (FormatOf(file, settings.format) == InputFormat::Add) {
    ReadAddFile(input.fd(), shown, settings, diagnostics, sink);
    return;
  }
  CsvAddresses(shown, settings, converter, diagnostics, sink).Read(input.fd());
}

}  // namespace merge
