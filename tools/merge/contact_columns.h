// The columns address books and spreadsheets write (Google Contacts,
// Outlook in English and German, Thunderbird, Apple Contacts, sheets in
// English, German, French, Spanish and Italian), and the three lines of a
// label made of them: the name, the street and the city line.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tools/merge/csv_reader.h"

namespace merge {

enum class Part {
  None,  // a column no label line takes (e-mail, phone, notes, ...)
  Given,
  Middle,
  Family,
  FullName,
  Company,
  Street,
  Street2,  // the second street line and any after it
  PostalCode,
  City,
  Region,
  Country,
  Formatted,  // the whole address in one cell, line by line
  Count,
  Picture,
};

// What a header cell names: a part, of one of a contact's addresses
// ("home", "work", "other", "1", "2", ...; empty: the only one).
struct ColumnName {
  Part part = Part::None;
  std::string group;
};

ColumnName ClassifyColumn(std::u32string_view header);
// Whether a cell reads as a column's name rather than an address: a part
// above, or a column of contacts no label takes (E-mail, Phone, ...).
bool LooksLikeColumnName(std::u32string_view cell);
// The text in lower case without accents, words split at anything that is
// no letter or digit: how column names are compared.
std::vector<std::string> ColumnWords(std::u32string_view text);

// One address of a contact, by the column that holds each part (-1: none).
struct AddressColumns {
  std::string group;
  int street = -1, street2 = -1, postalCode = -1, city = -1, region = -1, country = -1,
      formatted = -1;
};

// What a header row says about the columns.
struct HeaderLayout {
  int given = -1, middle = -1, family = -1, fullName = -1, company = -1;
  int count = -1, picture = -1;
  std::vector<AddressColumns> addresses;  // the first is the one to prefer
  std::vector<int> unprinted;             // columns no line takes
  // A part named twice for the same address: the second column.
  int duplicate = -1;
  // Names a label (a name part) and where it goes (an address part).
  bool recognised() const;
};

HeaderLayout ReadHeader(const Record& header);

// The text of one contact, each part a field of the file (null: empty).
struct ContactParts {
  const Field *given = nullptr, *middle = nullptr, *family = nullptr, *fullName = nullptr,
              *company = nullptr;
  const Field *street = nullptr, *street2 = nullptr, *postalCode = nullptr, *city = nullptr,
              *region = nullptr, *country = nullptr, *formatted = nullptr;
};

// The label's three lines as fields of their own: each character keeps the
// place it stands in the file.
struct ComposedLines {
  Field name, street, city;
  bool moreStreet = false;  // a second street line that is not printed
  bool country = false;     // a country that is left off
};

// name: given and family name, else the full name, else the company.
// street: the first street line. city: "Springfield, IL 62701" where a
// state or region is given, "80331 München" where none is. A street cell of
// several lines without city or postal code, or else the formatted address,
// stands for the parts that are missing.
void ComposeLines(const ContactParts& parts, ComposedLines& out);

// Whether the field holds nothing but blanks.
bool BlankText(const Field& f);

}  // namespace merge
