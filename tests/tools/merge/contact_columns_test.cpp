// The names address books and spreadsheets give their columns, and the
// three label lines made of a contact's parts.
#include "tools/merge/contact_columns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace merge {
namespace {

// group ties together the columns of one address: "1" for Address 1 - Street, "home" for Home
// Street and Straße privat alike. It stays empty when the header names no address, when the part
// belongs to the person (Organization 1 - Name), and for Part::None even with a number in the name
// (Address 1 - Label).
struct ColumnCase {
  std::u32string header;
  Part part;
  std::string group;
};

TEST(ContactColumns, TheColumnsOfEachExportNameTheirPart) {
  // Case, outer blanks and decomposed accents must not matter: "  NACHNAME " is Family, and Prénom
  // written with e plus U+0301 is Given. A third street line goes to Street2 as a second one does,
  // as in Straße privat 3.
  const ColumnCase cases[] = {
      // Google Contacts, today's export and the older one.
      {U"First Name", Part::Given, ""},
      {U"Middle Name", Part::Middle, ""},
      {U"Additional Name", Part::Middle, ""},
      {U"Family Name", Part::Family, ""},
      {U"Organization Name", Part::Company, ""},
      {U"Organization 1 - Name", Part::Company, ""},
      {U"Phonetic First Name", Part::None, ""},
      {U"Address 1 - Street", Part::Street, "1"},
      {U"Address 2 - Postal Code", Part::PostalCode, "2"},
      {U"Address 1 - Extended Address", Part::Street2, "1"},
      {U"Address 1 - Formatted", Part::Formatted, "1"},
      {U"Address 1 - Region", Part::Region, "1"},
      {U"Address 1 - Label", Part::None, ""},
      {U"E-mail 1 - Value", Part::None, ""},
      // Outlook in English and in German.
      {U"Home Street", Part::Street, "home"},
      {U"Business Street 2", Part::Street2, "work"},
      {U"Business Country/Region", Part::Country, "work"},
      {U"Home Phone", Part::None, ""},
      {U"Weitere Vornamen", Part::Middle, ""},
      {U"Straße geschäftlich", Part::Street, "work"},
      {U"Straße privat 3", Part::Street2, "home"},
      {U"Postleitzahl privat", Part::PostalCode, "home"},
      {U"Bundesland/Kanton privat", Part::Region, "home"},
      {U"Weiteres/r Land/Region", Part::Country, "other"},
      {U"Weiterer Ort", Part::City, "other"},
      {U"E-Mail-Adresse", Part::None, ""},
      // Thunderbird, and Apple Contacts as other programs write it.
      {U"Home Address", Part::Street, "home"},
      {U"Work Address 2", Part::Street2, "work"},
      {U"Home ZipCode", Part::PostalCode, "home"},
      {U"Display Name", Part::FullName, ""},
      {U"Street (home)", Part::Street, "home"},
      // Sheets in five languages, accents decomposed or not.
      {U"  NACHNAME ", Part::Family, ""},
      {U"PLZ", Part::PostalCode, ""},
      {U"Pre\u0301nom", Part::Given, ""},
      {U"Code postal", Part::PostalCode, ""},
      {U"Ville", Part::City, ""},
      {U"Dirección", Part::Street, ""},
      {U"Código postal", Part::PostalCode, ""},
      {U"Apellidos", Part::Family, ""},
      {U"Città", Part::City, ""},
      {U"CAP", Part::PostalCode, ""},
      {U"Cognome", Part::Family, ""},
      {U"Address Line 2", Part::Street2, ""},
      {U"picture", Part::Picture, ""},
  };
  for (const ColumnCase& c : cases) {
    SCOPED_TRACE(std::string(c.header.begin(), c.header.end()));
    const ColumnName name = ClassifyColumn(c.header);
    EXPECT_EQ(name.part, c.part);
    EXPECT_EQ(name.group, c.group);
  }
}

TEST(ContactColumns, AddressCellsAreNotTakenForColumnNames) {
  for (const std::u32string cell : {U"E-Mail", U"Phone", U"Vorname", U"Address 1 - City"})
    EXPECT_TRUE(LooksLikeColumnName(cell)) << std::string(cell.begin(), cell.end());
  // The whole cell has to match: Phone is a column name, Phone Shop Ltd is not. An empty cell is
  // no column name either.
  for (const std::u32string cell :
       {U"Ann Smith", U"Straße 5", U"Phone Shop Ltd", U"Salem", U"1 Elm St", U""})
    EXPECT_FALSE(LooksLikeColumnName(cell)) << std::string(cell.begin(), cell.end());
}

Record Row(const std::vector<std::u32string>& cells) {
  Record r;
  int column = 1;
  for (const std::u32string& text : cells) {
    Field f;
    f.text = text;
    f.length = text.size();
    f.start = {1, column};
    // One position per character, as at must run parallel to text; a line feed inside a cell takes
    // a column here and does not start a new line.
    for (std::size_t i = 0; i < text.size(); ++i) f.at.push_back({1, column++});
    ++column;
    r.fields.push_back(std::move(f));
  }
  r.line = 1;
  return r;
}

TEST(ContactColumns, TheHeaderPrefersTheHomeAddressAndReadsNameBesideVornameAsTheFamilyName) {
  const HeaderLayout outlook =
      ReadHeader(Row({U"First Name", U"Last Name", U"Business Street", U"Business City",
                      U"Home Street", U"Home City", U"E-mail Address"}));
  EXPECT_TRUE(outlook.recognised());
  ASSERT_EQ(outlook.addresses.size(), 2u);
  // The home address comes first though its columns stand after the business ones. The numbers are
  // zero-based fields: street 4 is Home Street, city 3 is Business City.
  EXPECT_EQ(outlook.addresses[0].group, "home");
  EXPECT_EQ(outlook.addresses[0].street, 4);
  EXPECT_EQ(outlook.addresses[1].city, 3);
  // E-mail Address is known but goes on no label line, so its index is listed here and the header
  // is still recognised.
  EXPECT_EQ(outlook.unprinted, std::vector<int>{6});

  const HeaderLayout german = ReadHeader(Row({U"Vorname", U"Name", U"Straße", U"PLZ", U"Ort"}));
  EXPECT_EQ(german.given, 0);
  EXPECT_EQ(german.family, 1);
  EXPECT_EQ(german.fullName, -1);

  EXPECT_FALSE(ReadHeader(Row({U"Name", U"Phone", U"E-mail"})).recognised());
  // duplicate is the index of the later column: name at 2 repeats Name at 0, whatever the case.
  EXPECT_EQ(ReadHeader(Row({U"Name", U"City", U"name"})).duplicate, 2);
}

// parts needs its eleven entries even where they are empty, because the test takes fields 0 to 10
// by index without a check. moreStreet and country are only flags: there was more street text, or
// a country, that the three lines leave out.
struct ComposeCase {
  const char* what;
  // given, family, full name, company, street, street 2, postal code, city,
  // region, country, formatted
  std::vector<std::u32string> parts;
  std::u32string name, street, city;
  bool moreStreet, country;
};

TEST(ContactColumns, ComposesTheThreeLinesFromTheParts) {
  // Name: given and family, then the full name, then the company, so Rosa Díaz wins over Acme.
  // City: "Springfield, IL 62701" with a region, "80331 München" without one, "IL 62701" when the
  // city is absent. A second line in the street cell serves as the city if none is given
  // (Springfield), and otherwise only sets moreStreet (Apt 2 beside Salem).
  const ComposeCase cases[] = {
      {"a US address: city, state and ZIP",
       {U"Ann", U"Smith", U"", U"", U"1 Main St", U"", U"62701", U"Springfield", U"IL", U"USA",
        U""},
       U"Ann Smith",
       U"1 Main St",
       U"Springfield, IL 62701",
       false,
       true},
      {"no region: the postal code first",
       {U"Jürgen", U"Müller", U"", U"", U" Hauptstraße 5 ", U"", U"80331", U"München", U"", U"",
        U""},
       U"Jürgen Müller",
       U"Hauptstraße 5",
       U"80331 München",
       false,
       false},
      {"no given and family name: the full name, and a second street line",
       {U"", U"", U"Dr. Rosa Díaz", U"Acme", U"Calle Mayor 1", U"2º B", U"28013", U"Madrid", U"",
        U"", U""},
       U"Dr. Rosa Díaz",
       U"Calle Mayor 1",
       U"28013 Madrid",
       true,
       false},
      {"only the company, and a region without a city",
       {U"", U"", U"", U"Acme Inc.", U"PO Box 7", U"", U"62701", U"", U"IL", U"", U""},
       U"Acme Inc.",
       U"PO Box 7",
       U"IL 62701",
       false,
       false},
      {"a formatted address for the missing parts; its last of three lines the country",
       {U"Ann", U"", U"", U"", U"", U"", U"", U"", U"", U"",
        U"1 Main St\nSpringfield, IL 62701\nUS"},
       U"Ann",
       U"1 Main St",
       U"Springfield, IL 62701",
       false,
       true},
      {"a street cell of two lines without a city",
       {U"Ann", U"", U"", U"", U"1 Main St\nSpringfield", U"", U"", U"", U"", U"", U""},
       U"Ann",
       U"1 Main St",
       U"Springfield",
       false,
       false},
      {"a street cell of two lines beside a city",
       {U"Ann", U"", U"", U"", U"1 Main St\nApt 2", U"", U"", U"Salem", U"", U"", U""},
       U"Ann",
       U"1 Main St",
       U"Salem",
       true,
       false},
      {"nothing but blanks",
       {U" ", U"", U"", U"", U"\n", U"", U"", U"", U"", U"", U""},
       U"",
       U"",
       U"",
       false,
       false},
  };
  for (const ComposeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Record r = Row(c.parts);
    // The parts are pointers into r.fields, so r must stay alive and unmoved until ComposeLines is
    // done.
    const auto at = [&](std::size_t k) { return &r.fields[k]; };
    // The eleven parts are set here even when their cells are empty, so ComposeLines has to treat
    // a blank field as absent; the next test leaves the unused ones unset instead.
    ContactParts parts;
    parts.given = at(0);
    parts.family = at(1);
    parts.fullName = at(2);
    parts.company = at(3);
    parts.street = at(4);
    parts.street2 = at(5);
    parts.postalCode = at(6);
    parts.city = at(7);
    parts.region = at(8);
    parts.country = at(9);
    parts.formatted = at(10);
    ComposedLines lines;
    ComposeLines(parts, lines);
    EXPECT_EQ(lines.name.text, c.name);
    EXPECT_EQ(lines.street.text, c.street);
    EXPECT_EQ(lines.city.text, c.city);
    EXPECT_EQ(lines.moreStreet, c.moreStreet);
    EXPECT_EQ(lines.country, c.country);
    // Each character keeps the place it came from.
    for (const Field* f : {&lines.name, &lines.street, &lines.city})
      EXPECT_EQ(f->at.size(), f->text.size());
  }
}

TEST(ContactColumns, EachComposedCharacterStandsWhereItStoodInTheFile) {
  // Columns with a separator after each cell: Ann 1-3, Lee 5-7, 62701 9-13, Salem 15-19, MA 21-22.
  const Record r = Row({U"Ann", U"Lee", U"62701", U"Salem", U"MA"});
  ContactParts parts;
  parts.given = &r.fields[0];
  parts.family = &r.fields[1];
  parts.postalCode = &r.fields[2];
  parts.city = &r.fields[3];
  parts.region = &r.fields[4];
  ComposedLines lines;
  ComposeLines(parts, lines);
  ASSERT_EQ(lines.city.text, U"Salem, MA 62701");
  // "Salem" from column 15, "MA" from 21, "62701" from 9.
  EXPECT_EQ(lines.city.at[0].column, 15);
  // Index 7 is the M: Salem takes 0 to 4, the added comma and blank 5 and 6. Index 10 is the 6 of
  // the postal code, which stood before the city in the file.
  EXPECT_EQ(lines.city.at[7].column, 21);
  EXPECT_EQ(lines.city.at[10].column, 9);
  EXPECT_EQ(lines.name.at[4].column, 5);
}

}  // namespace
}  // namespace merge
