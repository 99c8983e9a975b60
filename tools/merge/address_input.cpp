/*
 * Reads addresses from a file or standard input and hands each one to a sink as the lines of a
 * label in code page 437. ReadAddresses opens the input and settles its format: an address file is
 * read as one record of bytes, while vCards and CSV are decoded to characters first. Their readers
 * collect the fields of each contact and pass them to LineMaker, which converts and cuts the
 * lines, checks count and picture and calls the sink. Problems go to Diagnostics with their place;
 * a contact with an error is left out and the reading goes on, but a format error or a refused
 * header ends it.
 */
#include "tools/merge/address_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>

#include "printing/host/host_files.h"
#include "printing/labels/address_record.h"
#include "printing/labels/label_text.h"
#include "printing/text/unicode_nfc.h"
#include "tools/merge/contact_columns.h"
#include "tools/merge/csv_reader.h"
#include "tools/merge/text_decoder.h"
#include "tools/merge/vcard_reader.h"

namespace merge {

namespace {

using printing::LineCapacity;
using printing::PrintedWidth;

// The highest number a count cell may hold.
constexpr int MaxCount = 999;
// Column names a message lists before it only counts the rest.
constexpr std::size_t NamesListed = 8;
// How much of a file's start is looked at for "BEGIN:VCARD".
constexpr std::size_t SniffChars = 256;

// Closes the descriptor it opened and leaves standard input open. It cannot be copied, as two
// copies would close the same descriptor twice.
class InputFile {
 public:
  explicit InputFile(const std::string& file) {
    if (file == "-") {
      fd_ = STDIN_FILENO;
      return;
    }
    // On failure fd_ stays negative and errno tells the reason, which ReadAddresses must read
    // before another call changes it.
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

// Line breaks count as blanks because a quoted cell may hold them.
bool IsBlank(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The field without blanks around it, in lower case: how a number is read.
std::string Trimmed(const Field& f) {
  std::size_t from = 0, to = f.text.size();
  while (from < to && IsBlank(f.text[from])) ++from;
  while (to > from && IsBlank(f.text[to - 1])) --to;
  std::string text;
  // A character beyond ASCII becomes '?', so a digit of another script cannot be mistaken for 0 to
  // 9 in Number.
  for (std::size_t i = from; i < to; ++i)
    text += f.text[i] < 0x80 ? static_cast<char>(f.text[i]) : '?';
  return text;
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
                const Place& where, bool strict, Diagnostics& diag) {
  // A cut line is told by its full length and an uncut one by what can be seen of it. A name of 25
  // characters gives "the name line has 25 characters; 22 fit beside the picture, the rest is not
  // printed"; one whose trailing blanks alone pass 22 gives nothing.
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
  // The second half of the message is left out, since a refused line is neither kept nor printed.
  if (strict) {
    diag.Error(where, text);
    return false;
  }
  diag.Warning(where, text + rest);
  return true;
}

// Gives null both for a column the layout lacks (-1) and for a row too short to reach it; Line and
// Number read null as an empty cell. The pointer leads into the record, so it must not be used
// after the next row is read.
const Field* FieldAt(const Record& r, int column) {
  if (column < 0 || static_cast<std::size_t>(column) >= r.fields.size()) return nullptr;
  return &r.fields[static_cast<std::size_t>(column)];
}

// Pads to four digits and lets longer values grow: U+E9 gives "00E9", U+1F600 gives "1F600".
std::string Hex(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(c));
  return buf;
}

// Turns the lines of one contact into an address: code page 437, the width
// the label has, count and picture; each problem told at its place.
class LineMaker {
 public:
  LineMaker(const std::string& file, const InputSettings& settings,
            printing::Cp437Converter& converter, Diagnostics& diagnostics, InputTotals& totals,
            const AddressSink& sink)
      : file_(file),
        settings_(settings),
        converter_(converter),
        diag_(diagnostics),
        totals_(totals),
        sink_(sink) {}

  Place At(int line, int column = 0) const { return Place{file_, line, column}; }
  Diagnostics& diag() { return diag_; }
  printing::Cp437Converter& converter() { return converter_; }
  InputTotals& totals() { return totals_; }
  const InputSettings& settings() const { return settings_; }
  const std::string& file() const { return file_; }

  // A count or picture cell: empty gives 0 (the default).
  std::optional<int> Number(const Field* f, const char* what, int highest) {
    // A missing or blank cell is no error. Nothing is returned when the cell is wrong, and then
    // the error has been told.
    if (!f || BlankText(*f)) return 0;
    const std::string text = Trimmed(*f);  // blanks around it do not matter
    int value = 0;
    // At most four digits are taken, so the value stays at 9999 or less and cannot overflow;
    // "0012" is read as 12 and "00012" is refused. Longer text starts with `digits` false, and
    // nothing is added up.
    bool digits = !text.empty() && text.size() <= 4;
    for (char c : text) {
      if (c < '0' || c > '9') digits = false;
      if (digits) value = value * 10 + (c - '0');
    }
    // A written 0 is refused, although an empty cell returns 0: zero is kept to mean that nothing
    // was given.
    if (!digits || value < 1 || value > highest) {
      diag_.Error(At(f->start.line, f->start.column),
                  std::string("the ") + what + " must be a number from 1 to " +
                      std::to_string(highest) + ", not \"" + converter_.Utf8(f->text) + "\"");
      return std::nullopt;
    }
    return value;
  }

  // The line as the form keeps it; nothing when a character has no letter
  // in code page 437. Decomposed letters are composed first, so that
  // "u" and a combining diaeresis print as the one letter code page 437 has.
  std::optional<std::string> Line(const Field* f, const char* what, int row) {
    // The buffer is a member so that its memory serves all lines; what is returned is a copy of
    // it.
    std::string& out = line_;
    out.clear();
    if (!f) return out;
    const Field* source = f;
    // Text with no character from U+0300 up is already composed, so it skips the work and is read
    // from the field itself.
    if (std::any_of(f->text.begin(), f->text.end(), [](char32_t c) { return c >= 0x300; })) {
      // Below U+0300 every character starts a run that composes apart from
      // the others; the run's letters stand where it starts.
      composed_.text.clear();
      composed_.at.clear();
      const std::size_t n = f->text.size();
      // `j` runs over the characters that may combine with the one at `i`. In "Mu" + U+0308 +
      // "ller" the run at index 1 is the u and its diaeresis, which become one ü.
      for (std::size_t i = 0, j; i < n; i = j) {
        for (j = i + 1; j < n && f->text[j] >= 0x300;) ++j;
        const std::u32string run = j == i + 1 ? std::u32string(1, f->text[i])
                                              : printing::NfcText(f->text.substr(i, j - i));
        composed_.text += run;
        // Keeps a position for each character, so an error can point into the file. A run of
        // unchanged length keeps its positions one for one; otherwise its letters all take the
        // place where the run starts.
        if (run.size() == j - i) {
          composed_.at.insert(composed_.at.end(), f->at.begin() + static_cast<std::ptrdiff_t>(i),
                              f->at.begin() + static_cast<std::ptrdiff_t>(j));
        } else {
          composed_.at.insert(composed_.at.end(), run.size(), f->at[i]);
        }
      }
      composed_.start = f->start;
      // Takes off what composing removed: the 7 characters of the decomposed "Müller" become 6,
      // and so does the length. If the field is longer than the text held of it, that surplus
      // stays.
      composed_.length = f->length - (n - composed_.text.size());
      source = &composed_;
    }
    std::size_t i = 0;
    // Stops once the line is full, so a character past the end is cut off without being converted
    // or complained of. One Append may add several bytes, and `out` can then end up longer than
    // LineCapacity.
    for (; i < source->text.size() && out.size() < LineCapacity; ++i) {
      // A line break inside quotes is no line of the label.
      const char32_t c = source->text[i] == '\n' ? U' ' : source->text[i];
      // Code page 437 keeps ASCII where it is, which needs no look-up.
      if (c < 0x80) {
        out += static_cast<char>(c);
        continue;
      }
      // The first character that cannot be converted ends the line, so a line tells at most one of
      // these, at the character's own place.
      if (!converter_.Append(c, out)) {
        const Position at = source->at[i];
        // Joined by appends: GCC 12 warns on long chains of + in Release builds.
        std::string message = "\"";
        message += converter_.Utf8(std::u32string(1, c));
        message += "\" (U+";
        message += Hex(c);
        message += ") in the ";
        message += what;
        message += " line has no letter in code page 437";
        message += settings_.transliterate ? ", nor any near it"
                                           : " (--transliterate prints the nearest letters)";
        diag_.Error(At(at.line, at.column), message);
        return std::nullopt;
      }
    }
    // Something is lost if the last conversion ran over the end or if the field is longer than the
    // text held of it. Beyond that, characters left over count as a loss only when they are not
    // blanks.
    bool cut = out.size() > LineCapacity || source->length > source->text.size();
    for (std::size_t j = i; j < source->text.size(); ++j)
      if (!IsBlank(source->text[j])) cut = true;
    // Characters in all, blanks at the end not counted when they were kept.
    std::size_t length = source->length;
    if (source->length == source->text.size()) {
      while (length > 0 && IsBlank(source->text[length - 1])) --length;
    }
    // Covers a line that became too long by conversion. With 29 plain letters and one character
    // that turns into three, `i` is 30 and `out` holds 32; the length told is then 31, not a 30
    // that would seem to fit.
    length = std::max(length, i + (out.size() > LineCapacity ? 1 : 0));
    // CheckWidth gets the line as the form keeps it, with the length it had before.
    out.resize(std::min(out.size(), LineCapacity));
    if (!CheckWidth(out, length, cut, what, At(row), settings_.strict, diag_)) return std::nullopt;
    return out;
  }

  // The label of one contact, unless it has no line to print.
  void Take(const Field* name, const Field* street, const Field* city, const Field* count,
            const Field* picture, int row) {
    // Errors are counted from here, so that those of earlier contacts do not stop this one.
    const int errorsBefore = diag_.errors();
    Address& a = address_;
    // When a line fails, `to` keeps the text of an earlier contact. The return below must
    // therefore come before the address is used.
    const auto take = [&](const Field* f, const char* what, std::string& to) {
      const auto text = Line(f, what, row);
      if (text) to = *text;
      return text.has_value();
    };
    // Each line is looked at, so that every problem of the row is told.
    const bool nameOk = take(name, "name", a.name);
    const bool streetOk = take(street, "street", a.street);
    const bool cityOk = take(city, "city", a.city);
    const bool lines = nameOk && streetOk && cityOk;
    // Count and picture are looked at even after a line has failed, for the same reason as the
    // lines.
    const auto n = Number(count, "count", MaxCount);
    const auto p = Number(picture, "picture", settings_.pictures);
    if (diag_.errors() != errorsBefore || !lines || !n || !p) return;
    // A contact with only a phone number is no label at all.
    if (VisibleLength(a.name) == 0 && VisibleLength(a.street) == 0 && VisibleLength(a.city) == 0) {
      ++totals_.nothingToPrint;
      return;
    }
    a.count = *n;
    a.picture = *p;
    // `a` is the member that the next contact overwrites, so the address holds good just for this
    // call.
    sink_(a, At(row));
  }

 private:
  // These are references: what they name must outlive the maker, as the arguments and locals of
  // ReadAddresses do.
  const std::string& file_;
  const InputSettings& settings_;
  printing::Cp437Converter& converter_;
  Diagnostics& diag_;
  InputTotals& totals_;
  const AddressSink& sink_;
  // Working storage, used again for each contact to save allocations; nothing in it carries over
  // from one contact to the next.
  Address address_;
  std::string line_;
  Field composed_;
};

std::string Quoted(printing::Cp437Converter& converter, const Field& f) {
  return "\"" + converter.Utf8(f.text) + "\"";
}

// "A", "B", ... and N more.
std::string ColumnList(printing::Cp437Converter& converter, const Record& r,
                       const std::vector<int>& columns) {
  // Ten columns give eight quoted names and " and 2 more". The numbers in `columns` must be fields
  // of `r`, which is not checked here.
  std::string list;
  for (std::size_t k = 0; k < columns.size() && k < NamesListed; ++k) {
    if (k) list += ", ";
    list += Quoted(converter, r.fields[static_cast<std::size_t>(columns[k])]);
  }
  if (columns.size() > NamesListed)
    list += " and " + std::to_string(columns.size() - NamesListed) + " more";
  return list;
}

std::vector<int> NamedColumns(const Record& r) {
  std::vector<int> columns;
  for (std::size_t i = 0; i < r.fields.size(); ++i)
    if (!BlankText(r.fields[i])) columns.push_back(static_cast<int>(i));
  return columns;
}

// A row of separators alone is empty too, and so is one with no fields.
bool EmptyRow(const Record& r) {
  for (const Field& f : r.fields)
    if (!BlankText(f)) return false;
  return true;
}

// Reads a CSV list. The first row that is not empty decides, in TakeHeader, which columns or parts
// make the lines; Row then applies that to each row after it, and to the first one as well when it
// is an address.
class CsvAddresses {
 public:
  explicit CsvAddresses(LineMaker& maker) : m_(maker), diag_(maker.diag()) {}

  void Read(TextDecoder& decoder) {
    CsvReader reader(decoder, m_.settings().separator);
    Record record;
    bool first = true;
    for (;;) {
      const CsvReader::Status status = reader.Next(record);
      if (status == CsvReader::Status::End) break;
      // The reader's errors end the list, as the rows after one cannot be told apart reliably.
      // Addresses before it have already gone to the sink.
      if (status == CsvReader::Status::Error) {
        diag_.Error(m_.At(reader.errorAt().line, reader.errorAt().column), reader.error());
        return;
      }
      // Also skips empty rows above the header, so the header need not be on the first line.
      if (EmptyRow(record)) continue;
      if (first) {
        first = false;
        const std::optional<bool> header = TakeHeader(record);
        if (!header) return;  // refused
        // With no header this row is an address itself and goes on to Row.
        if (*header) continue;
      }
      Row(record);
    }
    // Told once for the whole list, where a warning for each row would bury the others.
    if (countries_ > 0) {
      const std::string column =
          countryColumn_.empty() ? std::string() : " (column " + countryColumn_ + ")";
      diag_.Warning(m_.At(0), "the country of " + std::to_string(countries_) +
                                  (countries_ == 1 ? " address is" : " addresses is") +
                                  " left off the labels" + column +
                                  "; a --line3 with its {column} prints it");
    }
  }

 private:
  // Columns takes three cells as they stand; Contacts puts the lines together from the parts of a
  // name and an address.
  enum class Mode { Columns, Contacts };

  bool Templates() const {
    for (const auto& t : m_.settings().lines)
      if (t) return true;
    return false;
  }

  // Whether the first row is a header (true), an address (false), or
  // neither, which refuses the list (nothing).
  std::optional<bool> TakeHeader(const Record& r) {
    printing::Cp437Converter& converter = m_.converter();
    const InputSettings& s = m_.settings();
    // Without a header the lines are the first three columns, unless a template takes others by
    // number.
    if (s.noHeader) {
      mode_ = Mode::Columns;
      return ResolveTemplates(nullptr) ? std::optional<bool>(false) : std::nullopt;
    }
    layout_ = ReadHeader(r);
    // OwnLayout looks at layout_, so ReadHeader has to come first.
    const bool own = OwnLayout(r);
    // With a --line template the row is taken for a header even if none of its names is known,
    // since the user has said which columns to print.
    if (!Templates() && !layout_.recognised()) {
      // No header: the first three columns, as long as the row cannot be
      // mistaken for a header that is not known.
      const std::vector<int> named = NamedColumns(r);
      const Field* looks = nullptr;
      for (const Field& f : r.fields)
        if (!looks && LooksLikeColumnName(f.text)) looks = &f;
      // Three cells or fewer, none of which looks like a column name, are read as an address.
      // Anything else is refused, because a guess could print a header as a label or put wrong
      // columns on all of them.
      if (r.fields.size() <= 3 && !looks) {
        mode_ = Mode::Columns;
        // Drops what ReadHeader made of a row that is no header, so that it does not steer the
        // rows.
        layout_ = {};
        return false;
      }
      const std::string why =
          looks ? "its " + Quoted(converter, *looks) + " reads as the name of a column"
                : "it has " + std::to_string(r.fields.size()) + " columns, where an address has 3";
      diag_.Error(m_.At(r.line),
                  "the first row is no header this program knows, but " + why +
                      ": its columns are " + ColumnList(converter, r, named) +
                      "; say which columns each label line takes with --line1, --line2 and "
                      "--line3 (for instance --line1 '{" +
                      converter.Utf8(named.empty() ? U"1" : r.fields[named.front()].text) +
                      "}'), or give --no-header when the first row is an address");
      return std::nullopt;
    }
    // Refused, as nothing tells which of the two columns is meant.
    if (layout_.duplicate >= 0) {
      const Field& f = r.fields[static_cast<std::size_t>(layout_.duplicate)];
      diag_.Error(m_.At(f.start.line, f.start.column),
                  "the header names the " + converter.Utf8(ColumnWordsText(f)) + " column twice");
      return std::nullopt;
    }
    // A copy, since Read fills the same record again with the next row.
    header_ = r;
    if (!ResolveTemplates(&header_)) return std::nullopt;
    mode_ = own ? Mode::Columns : Mode::Contacts;
    if (own) {
      // OwnLayout has made sure that these three columns exist.
      columns_ = {layout_.fullName, Street(), City()};
    }
    // With lines of the user's own, a column not named is meant to be left.
    if (!Templates() && !layout_.unprinted.empty()) {
      const std::size_t n = layout_.unprinted.size();
      const std::string takes = " (a label takes the name, the street and the city line)";
      // A single column is told at its own cell; several are told together at the row.
      if (n == 1) {
        const Field& f = r.fields[static_cast<std::size_t>(layout_.unprinted.front())];
        diag_.Warning(m_.At(f.start.line, f.start.column),
                      "the column " + Quoted(converter, f) + " is not printed" + takes);
      } else {
        diag_.Warning(m_.At(r.line), std::to_string(n) + " columns are not printed: " +
                                         ColumnList(converter, r, layout_.unprinted) + takes);
      }
    }
    // The name is wanted for the warning at the end of Read, and the first address that has a
    // country gives it.
    for (const AddressColumns& a : layout_.addresses) {
      if (a.country >= 0) {
        countryColumn_ = Quoted(converter, r.fields[static_cast<std::size_t>(a.country)]);
        break;
      }
    }
    return true;
  }

  // The name as the message shows it: without blanks around it and with A to Z lowered, so "
  // Street " becomes "street". Letters beyond ASCII stay as they are.
  static std::u32string ColumnWordsText(const Field& f) {
    std::u32string text;
    std::size_t from = 0, to = f.text.size();
    while (from < to && IsBlank(f.text[from])) ++from;
    while (to > from && IsBlank(f.text[to - 1])) --to;
    for (std::size_t i = from; i < to; ++i) {
      char32_t c = f.text[i];
      if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
      text += c;
    }
    return text;
  }

  // These give -1 when the layout has no address, which FieldAt turns into an empty cell.
  int Street() const { return layout_.addresses.empty() ? -1 : layout_.addresses[0].street; }
  int City() const { return layout_.addresses.empty() ? -1 : layout_.addresses[0].city; }

  // The header of tessivo-merge's own lists: name, street, city, count and
  // picture, whose cells are printed as they stand.
  bool OwnLayout(const Record& r) const {
    // At least one column must be one of these words exactly, and the layout must have a full
    // name, one address with street and city, and no other part. "name, street, city, count"
    // passes; a country column beside them makes the list one of contacts, whose lines are
    // composed.
    static constexpr std::string_view Own[] = {"name", "street", "city", "count", "picture"};
    bool any = false;
    for (const Field& f : r.fields) {
      if (BlankText(f)) continue;
      const auto words = ColumnWords(f.text);
      if (words.size() != 1) continue;
      if (std::find(std::begin(Own), std::end(Own), words[0]) != std::end(Own)) any = true;
    }
    if (!any || layout_.addresses.size() != 1) return false;
    const AddressColumns& a = layout_.addresses[0];
    return layout_.given < 0 && layout_.family < 0 && layout_.middle < 0 && layout_.company < 0 &&
           layout_.fullName >= 0 && a.street >= 0 && a.city >= 0 && a.street2 < 0 &&
           a.postalCode < 0 && a.region < 0 && a.country < 0 && a.formatted < 0;
  }

  // Looks up the columns of each template once, so that Row need not search by name. It stops at
  // the first template with a column it cannot find. A null header means that columns can be given
  // by number alone.
  bool ResolveTemplates(const Record* header) {
    for (std::size_t k = 0; k < 3; ++k) {
      const auto& t = m_.settings().lines[k];
      if (!t) continue;
      std::u32string missing;
      auto columns = ResolveTemplate(*t, header, missing);
      if (!columns) {
        printing::Cp437Converter& converter = m_.converter();
        const std::string option = "--line" + std::to_string(k + 1);
        if (!header) {
          diag_.Error(m_.At(0), option + " takes the column \"" + converter.Utf8(missing) +
                                    "\", but without a header (--no-header) columns have "
                                    "numbers only: {1}, {2}, ...");
        } else {
          diag_.Error(m_.At(header->line),
                      option + " takes the column \"" + converter.Utf8(missing) +
                          "\", which the header does not have: its columns are " +
                          ColumnList(converter, *header, NamedColumns(*header)));
        }
        return false;
      }
      templateColumns_[k] = std::move(*columns);
    }
    return true;
  }

  // The address of the layout a row fills: the first in the order of
  // preference that has anything in it.
  const AddressColumns* Chosen(const Record& r) {
    // A country by itself does not make an address filled. Further filled addresses of the row are
    // not printed, only counted in the totals.
    const AddressColumns* chosen = nullptr;
    for (const AddressColumns& a : layout_.addresses) {
      bool any = false;
      for (int column : {a.street, a.street2, a.postalCode, a.city, a.region, a.formatted}) {
        const Field* f = FieldAt(r, column);
        if (f && !BlankText(*f)) any = true;
      }
      if (!any) continue;
      if (!chosen) {
        chosen = &a;
      } else {
        ++m_.totals().moreAddresses;
      }
    }
    // With no address filled the first one stands in, so its country cell is still seen. Null is
    // left for a layout without addresses.
    if (!chosen && !layout_.addresses.empty()) chosen = &layout_.addresses.front();
    return chosen;
  }

  // `lines` points into the record, composed_ or filled_, all of which change with the next row;
  // Take must be done with them before this returns.
  void Row(const Record& r) {
    const Field* lines[3] = {};
    if (mode_ == Mode::Columns) {
      lines[0] = FieldAt(r, columns_[0]);
      lines[1] = FieldAt(r, columns_[1]);
      lines[2] = FieldAt(r, columns_[2]);
    } else {
      ContactParts parts;
      parts.given = FieldAt(r, layout_.given);
      parts.middle = FieldAt(r, layout_.middle);
      parts.family = FieldAt(r, layout_.family);
      parts.fullName = FieldAt(r, layout_.fullName);
      parts.company = FieldAt(r, layout_.company);
      if (const AddressColumns* a = Chosen(r)) {
        parts.street = FieldAt(r, a->street);
        parts.street2 = FieldAt(r, a->street2);
        parts.postalCode = FieldAt(r, a->postalCode);
        parts.city = FieldAt(r, a->city);
        parts.region = FieldAt(r, a->region);
        parts.country = FieldAt(r, a->country);
        parts.formatted = FieldAt(r, a->formatted);
      }
      ComposeLines(parts, composed_);
      lines[0] = &composed_.name;
      lines[1] = &composed_.street;
      lines[2] = &composed_.city;
      // A line the user has given a template for is not warned about, as its content is the user's
      // own choice.
      const bool ownStreet = !m_.settings().lines[1];
      const bool ownCity = !m_.settings().lines[2];
      if (composed_.moreStreet && ownStreet)
        diag_.Warning(m_.At(r.line), "a second street line is not printed (a label has one)");
      if (composed_.country && ownCity) ++countries_;
    }
    // Templates go last and replace the line found above in either mode; lines without one keep
    // what they had.
    for (std::size_t k = 0; k < 3; ++k) {
      if (!m_.settings().lines[k]) continue;
      FillTemplate(*m_.settings().lines[k], templateColumns_[k], r, filled_[k]);
      lines[k] = &filled_[k];
    }
    // Count and picture come from the header's layout whatever makes the lines. The row's line
    // number is the place of its warnings.
    m_.Take(lines[0], lines[1], lines[2], FieldAt(r, layout_.count), FieldAt(r, layout_.picture),
            r.line);
  }

  LineMaker& m_;
  Diagnostics& diag_;
  Mode mode_ = Mode::Columns;
  // The first three columns, until a header of the program's own kind sets others.
  std::array<int, 3> columns_ = {0, 1, 2};
  HeaderLayout layout_;
  Record header_;
  std::array<std::vector<int>, 3> templateColumns_;
  ComposedLines composed_;
  std::array<Field, 3> filled_;
  std::uint64_t countries_ = 0;
  std::string countryColumn_;
};

// Templates are refused before a card is read, so no label has gone out by then.
void ReadVcards(LineMaker& m, TextDecoder& decoder) {
  Diagnostics& diag = m.diag();
  for (const auto& t : m.settings().lines) {
    if (t) {
      diag.Error(m.At(0),
                 "--line1, --line2 and --line3 take the columns of a CSV header, which "
                 "a vCard has none of");
      return;
    }
  }
  VcardReader reader(decoder);
  Vcard card;
  ComposedLines lines;
  std::uint64_t countries = 0;
  for (;;) {
    const VcardReader::Status s = reader.Next(card);
    if (s == VcardReader::Status::End) break;
    if (s == VcardReader::Status::Error) {
      diag.Error(m.At(reader.errorAt().line, reader.errorAt().column), reader.error());
      return;
    }
    // A card without an address is counted and passed over; it is no error.
    const VcardAddress* a = card.Chosen();
    if (!a) {
      ++m.totals().noAddress;
      continue;
    }
    // Those not chosen. The list holds at least the chosen one, so the subtraction cannot wrap.
    m.totals().moreAddresses += card.addresses.size() - 1;
    // The parts point into `card`, which the next call of the reader fills again; the lines are
    // composed and taken before that.
    ContactParts parts;
    parts.given = &card.given;
    parts.middle = &card.middle;
    parts.family = &card.family;
    parts.fullName = &card.fullName;
    parts.company = &card.company;
    parts.street = &a->street;
    parts.street2 = &a->extended;
    parts.postalCode = &a->postalCode;
    parts.city = &a->city;
    parts.region = &a->region;
    parts.country = &a->country;
    ComposeLines(parts, lines);
    if (lines.moreStreet)
      diag.Warning(m.At(card.line), "a second street line is not printed (a label has one)");
    if (lines.country) ++countries;
    // vCards give no count or picture here, and the null fields leave both at 0.
    m.Take(&lines.name, &lines.street, &lines.city, nullptr, nullptr, card.line);
  }
  if (countries > 0)
    diag.Warning(m.At(0), "the country of " + std::to_string(countries) +
                              (countries == 1 ? " address is" : " addresses is") +
                              " left off the labels");
}

// Reads one record of fixed size. Its lines skip LineMaker, so no characters are converted and
// only the width is checked.
void ReadAddFile(int fd, const std::string& file, const InputSettings& settings, Diagnostics& diag,
                 const AddressSink& sink) {
  std::array<std::uint8_t, printing::AddressRecordSize> record{};
  std::size_t got = 0;
  // A read may give fewer bytes than asked for, as from a pipe, or be broken off by a signal, so
  // it is repeated until the record is full or the input ends.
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
  // The results of the three checks are not looked at: with `strict` a line that is too wide
  // raises the error count, and comparing that after all three lets each one be told.
  const int errorsBefore = diag.errors();
  const Place where{file};
  CheckWidth(text.name, text.name.size(), false, "name", where, settings.strict, diag);
  CheckWidth(text.street, text.street.size(), false, "street", where, settings.strict, diag);
  CheckWidth(text.city, text.city.size(), false, "city", where, settings.strict, diag);
  if (diag.errors() != errorsBefore) return;
  // Count and picture are not set here and stay as Address starts them.
  Address a;
  a.name = text.name;
  a.street = text.street;
  a.city = text.city;
  sink(a, where);
}

// The last dot must come after the last slash: "lists.add/club" has no extension. `extension` is
// given with its dot and in lower case, and "CLUB.ADD" matches ".add".
bool HasExtension(const std::string& file, std::string_view extension) {
  const std::size_t dot = file.rfind('.');
  return dot != std::string::npos && file.find('/', dot) == std::string::npos &&
         printing::LowerAscii(file.substr(dot)) == extension;
}

}  // namespace

// A format given by the user wins over the name. ByName as the result means that the name does not
// tell, and ReadAddresses then looks at the content.
InputFormat FormatOf(const std::string& file, InputFormat given) {
  if (given != InputFormat::ByName) return given;
  if (HasExtension(file, ".add")) return InputFormat::Add;
  if (HasExtension(file, ".vcf")) return InputFormat::Vcard;
  return InputFormat::ByName;
}

void ReadAddresses(const std::string& file, const InputSettings& settings,
                   printing::Cp437Converter& converter, Diagnostics& diagnostics,
                   InputTotals& totals, const AddressSink& sink) {
  // The name for messages. Decisions still go by `file`, where "-" is standard input.
  const std::string shown = file == "-" ? "standard input" : file;
  // Declared before the decoder, so the descriptor is closed after the decoder is gone.
  InputFile input(file);
  if (input.fd() < 0) {
    diagnostics.Error(shown, std::string("cannot be opened: ") + std::strerror(errno));
    return;
  }
  InputFormat format = FormatOf(file, settings.format);
  // Goes before the decoder is opened, as the record is bytes and must not be read as text in some
  // encoding.
  if (format == InputFormat::Add) {
    ReadAddFile(input.fd(), shown, settings, diagnostics, sink);
    return;
  }
  std::string error;
  const auto decoder = TextDecoder::Open(input.fd(), settings.encoding, error);
  if (!decoder) {
    // An error that begins with "cannot" is told with the name of the input. Others are told
    // without one, unless the input is standard input.
    diagnostics.Error(file == "-" || error.starts_with("cannot") ? shown : "", error);
    return;
  }
  if (format == InputFormat::ByName) {
    // A file that begins as a vCard is one, whatever its name.
    std::u32string start;
    // The positions are kept with the characters and handed back together, so that later messages
    // still point at the right line and column.
    std::vector<Position> at;
    char32_t c;
    Position p;
    // A short input ends the loop early and is judged by what it has.
    while (start.size() < SniffChars && decoder->Next(c, p) == TextDecoder::Status::Char) {
      start += c;
      at.push_back(p);
    }
    // Standard input may be a pipe, which cannot be rewound, so the characters looked at are put
    // back for the reader to come.
    decoder->Unread(start, at);
    // What does not begin as a vCard is read as CSV.
    format = StartsAsVcard(start) ? InputFormat::Vcard : InputFormat::Csv;
  }
  LineMaker maker(shown, settings, converter, diagnostics, totals, sink);
  if (format == InputFormat::Vcard) {
    ReadVcards(maker, *decoder);
  } else {
    CsvAddresses(maker).Read(*decoder);
  }
}

}  // namespace merge
