/*
 * Finds out from a header row which column holds which part of a contact, and builds the name,
 * street and city lines of a label from one contact's parts. ReadHeader passes each header cell to
 * Classify, which looks up the cell's plain words in PartNames, and collects the column numbers in
 * a layout with one entry per address. ComposeLines works apart from that, on the fields of a
 * single contact: it clears its output, appends trimmed pieces and finishes each line once.
 * Throughout it keeps one source position for each character of text, so that a character on the
 * label can be traced to its place in the input.
 */
#include "tools/merge/contact_columns.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

#include "printing/text/unicode_nfc.h"
#include "printing/text/utf8_append.h"

namespace merge {

namespace {

// Latin-1's letters from U+00C0 to U+00FF without their accents, in lower
// case; '\0' for the two signs among them.
constexpr std::string_view Latin1Folded =
    "aaaaaaaceeeeiiiidnooooo\0ouuuuyts"
    "aaaaaaaceeeeiiiidnooooo\0ouuuuyty";

// Words that say which of a contact's addresses a column belongs to.
const std::map<std::string_view, std::string_view> GroupWords = {
    {"home", "home"},       {"private", "home"},       {"privat", "home"},
    {"personal", "home"},   {"domicile", "home"},      {"maison", "home"},
    {"casa", "home"},       {"domicilio", "home"},     {"business", "work"},
    {"work", "work"},       {"office", "work"},        {"geschaftlich", "work"},
    {"dienstlich", "work"}, {"buro", "work"},          {"bureau", "work"},
    {"travail", "work"},    {"professionnel", "work"}, {"professionnelle", "work"},
    {"trabajo", "work"},    {"oficina", "work"},       {"lavoro", "work"},
    {"ufficio", "work"},    {"other", "other"},        {"weitere", "other"},
    {"weiterer", "other"},  {"weiteres", "other"},     {"andere", "other"},
    {"autre", "other"},     {"otra", "other"},         {"otro", "other"},
    {"altro", "other"},     {"altra", "other"},
};

// "Address 1 - Street": the word before an address's number.
bool AddressWord(std::string_view w) {
  return w == "address" || w == "adresse" || w == "addresse" || w == "direccion" ||
         w == "indirizzo";
}

// One or two digits, which keeps a postal code such as "80331" from passing as an address's number
// and lets std::stoi read the word without overflow.
bool Number(std::string_view w) {
  return !w.empty() && w.size() <= 2 &&
         std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Each name, with its words joined by one blank, as ColumnWords gives them.
const std::map<std::string_view, Part> PartNames = {
    // The given name.
    {"first name", Part::Given},
    {"firstname", Part::Given},
    {"first", Part::Given},
    {"given name", Part::Given},
    {"given", Part::Given},
    {"forename", Part::Given},
    {"vorname", Part::Given},
    {"prenom", Part::Given},
    {"nombre", Part::Given},
    {"nome", Part::Given},
    {"nombre de pila", Part::Given},
    // Middle names.
    {"middle name", Part::Middle},
    {"middle", Part::Middle},
    {"additional name", Part::Middle},
    {"weitere vornamen", Part::Middle},
    {"zweiter vorname", Part::Middle},
    {"second prenom", Part::Middle},
    {"deuxieme prenom", Part::Middle},
    {"segundo nombre", Part::Middle},
    {"secondo nome", Part::Middle},
    // The family name.
    {"last name", Part::Family},
    {"lastname", Part::Family},
    {"last", Part::Family},
    {"family name", Part::Family},
    {"surname", Part::Family},
    {"nachname", Part::Family},
    {"familienname", Part::Family},
    {"nom", Part::Family},
    {"nom de famille", Part::Family},
    {"apellido", Part::Family},
    {"apellidos", Part::Family},
    {"cognome", Part::Family},
    // The whole name.
    {"name", Part::FullName},
    {"full name", Part::FullName},
    {"fullname", Part::FullName},
    {"display name", Part::FullName},
    {"anzeigename", Part::FullName},
    {"nom complet", Part::FullName},
    {"nombre completo", Part::FullName},
    {"nome completo", Part::FullName},
    {"formatted name", Part::FullName},
    {"contact name", Part::FullName},
    // The company.
    {"company", Part::Company},
    {"company name", Part::Company},
    {"organization", Part::Company},
    {"organisation", Part::Company},
    {"organization name", Part::Company},
    {"organization 1 name", Part::Company},
    {"firma", Part::Company},
    {"unternehmen", Part::Company},
    {"societe", Part::Company},
    {"entreprise", Part::Company},
    {"empresa", Part::Company},
    {"compania", Part::Company},
    {"organizacion", Part::Company},
    {"azienda", Part::Company},
    {"societa", Part::Company},
    {"ditta", Part::Company},
    // The street.
    {"street", Part::Street},
    {"street address", Part::Street},
    {"address", Part::Street},
    {"address line", Part::Street},
    {"strasse", Part::Street},
    {"str", Part::Street},
    {"anschrift", Part::Street},
    {"adresse", Part::Street},
    {"rue", Part::Street},
    {"calle", Part::Street},
    {"direccion", Part::Street},
    {"domicilio", Part::Street},
    {"via", Part::Street},
    {"indirizzo", Part::Street},
    {"extended address", Part::Street2},
    {"adresszusatz", Part::Street2},
    {"complement d adresse", Part::Street2},
    {"complement adresse", Part::Street2},
    // The postal code.
    {"postal code", Part::PostalCode},
    {"postalcode", Part::PostalCode},
    {"postcode", Part::PostalCode},
    {"post code", Part::PostalCode},
    {"zip", Part::PostalCode},
    {"zip code", Part::PostalCode},
    {"zipcode", Part::PostalCode},
    {"zip postal code", Part::PostalCode},
    {"postleitzahl", Part::PostalCode},
    {"plz", Part::PostalCode},
    {"code postal", Part::PostalCode},
    {"cp", Part::PostalCode},
    {"codigo postal", Part::PostalCode},
    {"cap", Part::PostalCode},
    // The city.
    {"city", Part::City},
    {"town", Part::City},
    {"locality", Part::City},
    {"ort", Part::City},
    {"stadt", Part::City},
    {"wohnort", Part::City},
    {"ville", Part::City},
    {"commune", Part::City},
    {"localite", Part::City},
    {"ciudad", Part::City},
    {"localidad", Part::City},
    {"poblacion", Part::City},
    {"municipio", Part::City},
    {"citta", Part::City},
    {"comune", Part::City},
    {"localita", Part::City},
    // The state or region.
    {"state", Part::Region},
    {"region", Part::Region},
    {"province", Part::Region},
    {"state province", Part::Region},
    {"county", Part::Region},
    {"bundesland", Part::Region},
    {"kanton", Part::Region},
    {"bundesland kanton", Part::Region},
    {"departement", Part::Region},
    {"provincia", Part::Region},
    {"estado", Part::Region},
    {"comunidad autonoma", Part::Region},
    {"regione", Part::Region},
    // The country.
    {"country", Part::Country},
    {"country region", Part::Country},
    {"land", Part::Country},
    {"land region", Part::Country},
    {"pays", Part::Country},
    {"pays region", Part::Country},
    {"pais", Part::Country},
    {"pais region", Part::Country},
    {"paese", Part::Country},
    {"nazione", Part::Country},
    // The whole address.
    {"formatted", Part::Formatted},
    {"formatted address", Part::Formatted},
    {"full address", Part::Formatted},
    {"mailing address", Part::Formatted},
    {"adresse complete", Part::Formatted},
    {"direccion completa", Part::Formatted},
    {"indirizzo completo", Part::Formatted},
    // The columns of tessivo-merge's own lists.
    {"count", Part::Count},
    {"picture", Part::Picture},
};

// Columns of contacts that no label takes, known so that a row of them is
// seen for the header it is.
const std::string_view OtherColumnNames[] = {
    "e mail",
    "email",
    "e mail address",
    "email address",
    "mail",
    "phone",
    "telephone",
    "tel",
    "mobile",
    "mobile phone",
    "fax",
    "notes",
    "note",
    "birthday",
    "title",
    "job title",
    "department",
    "website",
    "web page",
    "nickname",
    "telefon",
    "handy",
    "geburtstag",
    "notizen",
    "courriel",
    "portable",
    "correo",
    "telefono",
    "movil",
    "cellulare",
    "compleanno",
    "anniversaire",
    "cumpleanos",
    "type",
    "label",
    "value",
    "po box",
    "postfach",
    "boite postale",
    "apartado",
    "casella postale",
};

// Only these two parts may carry a trailing line number: "Street 2" loses its "2" in Classify,
// while "City 2" keeps it and so matches no name.
bool IsStreet(Part p) { return p == Part::Street || p == Part::Street2; }

struct Classified {
  ColumnName name;
  // Stays filled even when the part is None: LooksLikeColumnName looks it up among the other
  // column names, and ReadHeader uses it to tell "Name" from "Full Name".
  std::string phrase;  // the words left once the address's words are taken
};

// ReadHeader tests the same set as a range from Street to Formatted, so a new address part has to
// be added here and inside that range of the enum.
bool IsAddressPart(Part part) {
  return part == Part::Street || part == Part::Street2 || part == Part::PostalCode ||
         part == Part::City || part == Part::Region || part == Part::Country ||
         part == Part::Formatted;
}

// Tries the whole name first, then strips the address word, the address number and the street's
// line number, in that order, and looks up what is left. "Home Address 2 - City" loses "home",
// then "address 2", and ends as City of group "home2". A name that matches nothing keeps the part
// None.
Classified Classify(std::u32string_view header) {
  std::vector<std::string> words = ColumnWords(header);
  Classified result;
  for (std::size_t i = 0; i < words.size(); ++i) result.phrase += (i ? " " : "") + words[i];
  // A name that is one as it stands ("Weitere Vornamen") is not taken apart.
  if (const auto p = PartNames.find(result.phrase);
      p != PartNames.end() && !IsAddressPart(p->second)) {
    // Returned with an empty group. Address parts don't leave here, since their words may still
    // have to be read for a group or a line number.
    result.name.part = p->second;
    return result;
  }
  result.phrase.clear();
  std::string group;
  // Which address: a word such as "home" anywhere in the name...
  for (auto it = words.begin(); it != words.end(); ++it) {
    // Only the first such word is taken; a second one would stay in the phrase and take part in
    // the lookup.
    const auto g = GroupWords.find(*it);
    if (g == GroupWords.end()) continue;
    group = g->second;
    // Erasing invalidates the loop's iterator; that does no harm because the loop is left right
    // after.
    it = words.erase(it);
    // "Weiteres/r Bundesland/Kanton": the r of the ending goes with it.
    if (it != words.end() && *it == "r") words.erase(it);
    break;
  }
  // ...or "Address 2 - City", where "Address 2" alone is a second street line.
  std::optional<int> line;
  // Written as i + 1 < size, not i < size - 1, because the list may be empty by now and the
  // unsigned subtraction would wrap.
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (!AddressWord(words[i]) || !Number(words[i + 1])) continue;
    // A copy, as the erase below destroys the word it is taken from.
    const std::string number = words[i + 1];
    words.erase(words.begin() + static_cast<std::ptrdiff_t>(i),
                words.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    if (words.empty()) {
      line = std::stoi(number);
      words = {"street"};
    } else {
      // Added to a group word if there was one, so "Home Address 2 - City" belongs to "home2", an
      // address apart from "home".
      group += number;
    }
    break;
  }
  // "Home Street 2", "Address Line 2": a street's further line.
  if (!line && words.size() > 1 && Number(words.back())) {
    std::string phrase;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) phrase += (i ? " " : "") + words[i];
    if (const auto p = PartNames.find(phrase); p != PartNames.end() && IsStreet(p->second)) {
      line = std::stoi(words.back());
      words.pop_back();
    }
  }
  for (std::size_t i = 0; i < words.size(); ++i) result.phrase += (i ? " " : "") + words[i];
  if (const auto p = PartNames.find(result.phrase); p != PartNames.end()) {
    result.name.part = p->second;
    // Any line above 1 counts as the second, so "Street 3" is Street2 as well.
    if (p->second == Part::Street && line && *line > 1) result.name.part = Part::Street2;
  }
  const Part part = result.name.part;
  const bool addressPart = IsAddressPart(part);
  // Names and other parts get no group, because ReadHeader keeps groups for addresses alone.
  if (addressPart) result.name.group = group;
  // "Home Phone", "Business Fax": no part, whatever the address.
  if (!addressPart && !group.empty() && part != Part::None) result.name.part = Part::None;
  return result;
}

}  // namespace

// Gives the spelling that the tables of names use: lower case, without punctuation. Digits count
// as letters, so "Address 2" is two words but "Address2" is one, in which Classify sees no number.
// Text without a letter or digit gives an empty list.
std::vector<std::string> ColumnWords(std::u32string_view text) {
  // "Pre\u0301nom" is "Prénom".
  const std::u32string header = printing::NfcText(text);
  std::vector<std::string> words;
  std::string word;
  const auto end = [&] {
    if (!word.empty()) words.push_back(std::move(word));
    // A moved-from string holds unspecified text, so it is emptied before the next word starts.
    word.clear();
  };
  for (char32_t c : header) {
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      word += static_cast<char>(c);
    } else if (c == U'ß') {
      // U+00DF lies within the Latin-1 range tested next and has to be caught before it: "Straße"
      // must become "strasse", as PartNames spells it.
      word += "ss";
    } else if (c >= 0xC0 && c <= 0xFF && Latin1Folded[c - 0xC0] != '\0') {
      word += Latin1Folded[c - 0xC0];
    } else if (c > 0xFF && c != 0xFEFF) {
      printing::AppendUtf8(word, c);  // a letter of another script names no column here
    } else {
      // Blanks, punctuation and the byte order mark end up here. "E-Mail" becomes "e" and "mail",
      // and a mark in front of "Name" does not stick to the word.
      end();
    }
  }
  end();
  return words;
}

ColumnName ClassifyColumn(std::u32string_view header) { return Classify(header).name; }

// Stricter than ClassifyColumn, as the cell may be data: a name ending in a number is turned down,
// even "Address 2". Columns that are never printed count too, so "Home Phone" is accepted through
// its phrase "phone".
bool LooksLikeColumnName(std::u32string_view cell) {
  // "Straße 5" is an address; a column is "Street 2" only among others.
  const std::vector<std::string> words = ColumnWords(cell);
  if (words.empty() || Number(words.back())) return false;
  const Classified c = Classify(cell);
  if (c.name.part != Part::None) return true;
  // Nothing is left when the cell was just a group word, such as "Office", which could as well be
  // somebody's data.
  if (c.phrase.empty()) return false;
  return std::find(std::begin(OtherColumnNames), std::end(OtherColumnNames), c.phrase) !=
         std::end(OtherColumnNames);
}

// Needs a column for the name line and one for the address. A middle name, a second street line, a
// region or a country is not enough by itself.
bool HeaderLayout::recognised() const {
  const bool name = given >= 0 || family >= 0 || fullName >= 0 || company >= 0;
  bool address = false;
  for (const AddressColumns& a : addresses)
    address = address || a.street >= 0 || a.city >= 0 || a.postalCode >= 0 || a.formatted >= 0;
  return name && address;
}

HeaderLayout ReadHeader(const Record& header) {
  HeaderLayout layout;
  // The first column for a part wins. A later one leaves the slot alone, and only the first such
  // repeat is remembered in `duplicate`. A slot below 0 is still free.
  const auto take = [&](int& slot, int column) {
    if (slot < 0) {
      slot = column;
      return true;
    }
    if (layout.duplicate < 0) layout.duplicate = column;
    return false;
  };
  bool fullNameIsName = false;  // the column is called just "Name"
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    const int column = static_cast<int>(i);
    const Field& f = header.fields[i];
    // A column without a heading is passed over entirely; it is not listed as unprinted either.
    if (BlankText(f)) continue;
    const Classified c = Classify(f.text);
    const std::string& group = c.name.group;
    AddressColumns* address = nullptr;
    // Leans on the order of the enum Part: `address` is set for this range only, and the address
    // cases of the switch use it without a test.
    if (c.name.part >= Part::Street && c.name.part <= Part::Formatted) {
      auto it = std::find_if(layout.addresses.begin(), layout.addresses.end(),
                             [&](const AddressColumns& a) { return a.group == group; });
      if (it == layout.addresses.end()) {
        layout.addresses.push_back({group});
        it = layout.addresses.end() - 1;
      }
      // Points into the vector, so it holds only until the next push_back; it is looked up anew
      // for each column.
      address = &*it;
    }
    switch (c.name.part) {
      case Part::None:
        layout.unprinted.push_back(column);
        break;
      case Part::Given:
        take(layout.given, column);
        break;
      case Part::Middle:
        take(layout.middle, column);
        break;
      case Part::Family:
        take(layout.family, column);
        break;
      case Part::FullName:
        // Noted only if this column took the slot, since the flag must describe the column that
        // `fullName` holds.
        if (take(layout.fullName, column)) fullNameIsName = c.phrase == "name";
        break;
      case Part::Company:
        take(layout.company, column);
        break;
      case Part::Street:
        take(address->street, column);
        break;
      case Part::Street2:
        // A third street line is as unprinted as the second.
        if (address->street2 < 0) address->street2 = column;
        break;
      case Part::PostalCode:
        take(address->postalCode, column);
        break;
      case Part::City:
        take(address->city, column);
        break;
      case Part::Region:
        take(address->region, column);
        break;
      case Part::Country:
        take(address->country, column);
        break;
      case Part::Formatted:
        take(address->formatted, column);
        break;
      case Part::Count:
        take(layout.count, column);
        break;
      case Part::Picture:
        take(layout.picture, column);
        break;
    }
  }
  // "Vorname; Name": beside a given name, "Name" is the family name.
  if (fullNameIsName && layout.given >= 0 && layout.family < 0) {
    // The column moves rather than being shared; ComposeLines would otherwise get the family name
    // as a full name too. With "Vorname; Name; Nachname" the family slot is taken and "Name" stays
    // the full name.
    layout.family = layout.fullName;
    layout.fullName = -1;
  }
  // Columns of no kind beside those of a kind ("Land" beside "Home City")
  // belong to every address that lacks them.
  const auto plain = std::find_if(layout.addresses.begin(), layout.addresses.end(),
                                  [](const AddressColumns& a) { return a.group.empty(); });
  if (plain != layout.addresses.end() && layout.addresses.size() > 1) {
    // A copy, because the erase below removes the element it comes from.
    const AddressColumns shared = *plain;
    layout.addresses.erase(plain);
    for (AddressColumns& a : layout.addresses) {
      for (auto slot : {&AddressColumns::street, &AddressColumns::street2,
                        &AddressColumns::postalCode, &AddressColumns::city, &AddressColumns::region,
                        &AddressColumns::country, &AddressColumns::formatted}) {
        // An address's own column has precedence: with "Land", "Home City" and "Work Country",
        // home takes "Land" and work keeps its own country.
        if (a.*slot < 0) a.*slot = shared.*slot;
      }
    }
  }
  // The home address first, then one of no kind or the first numbered.
  const auto rank = [](const AddressColumns& a) {
    if (a.group == "home") return 0;
    if (a.group.empty() || a.group == "1") return 1;
    return 2;
  };
  // Stable, so addresses of equal rank stay in header order: groups "2", "work", "1", "home"
  // become "home", "1", "2", "work".
  std::stable_sort(
      layout.addresses.begin(), layout.addresses.end(),
      [&](const AddressColumns& a, const AddressColumns& b) { return rank(a) < rank(b); });
  return layout;
}

// `length` can be greater than the number of characters held in `text`. Such a field is not blank
// even if the held part is, because more was read than can be seen here.
bool BlankText(const Field& f) {
  for (char32_t c : f.text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  return f.length <= f.text.size();
}

namespace {

// The same four characters as in BlankText; the two should be changed together, since Empty
// decides whether AppendAll gets to trim at all. A no-break space counts as text in both.
bool IsBlank(char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The text of a field without blanks around it, one line of it at a time.
struct Lines {
  const Field* f;
  std::size_t at = 0;
  // The next non-empty line as [from, to); false at the end.
  bool Next(std::size_t& from, std::size_t& to) {
    if (!f) return false;
    const std::u32string& t = f->text;
    while (at < t.size()) {
      std::size_t end = t.find(U'\n', at);
      if (end == std::u32string::npos) end = t.size();
      from = at;
      to = end;
      // May lie one past the end of the text after the last line, which ends the loop on the next
      // call.
      at = end + 1;
      while (from < to && IsBlank(t[from])) ++from;
      while (to > from && IsBlank(t[to - 1])) --to;
      if (from < to) return true;
    }
    return false;
  }
  // Counts on a copy, so the caller's place is kept. A null field has no lines.
  std::size_t Count() const {
    Lines copy = *this;
    std::size_t from, to, n = 0;
    while (copy.Next(from, to)) ++n;
    return n;
  }
};

bool Empty(const Field* f) { return !f || BlankText(*f); }

// Appends a line of `f` to `out`, after `gap` when `out` holds something.
void Append(Field& out, const Field& f, std::size_t from, std::size_t to, std::u32string_view gap) {
  if (from >= to) return;
  if (!out.text.empty()) {
    // Needs `at` to be as long as `text`. The gap has no place in the input, so its characters
    // take the position of the last one before it.
    const Position before = out.at.back();
    for (char32_t c : gap) {
      out.text += c;
      out.at.push_back(before);
    }
  } else if (out.at.empty()) {
    // The line starts where its first character was read, not where the source field began, as
    // blanks may have been trimmed.
    out.start = f.at[from];
  }
  for (std::size_t i = from; i < to; ++i) {
    // A line break left inside a line is a blank on the label.
    out.text += f.text[i] == '\n' ? U' ' : f.text[i];
    out.at.push_back(f.at[i]);
  }
}

// The field's first line, or the whole of it.
void AppendFirstLine(Field& out, const Field* f, std::u32string_view gap) {
  Lines lines{f};
  std::size_t from, to;
  if (lines.Next(from, to)) Append(out, *f, from, to, gap);
}

// With nothing to append it adds no gap either, so a missing given name leaves no blank before the
// family name.
void AppendAll(Field& out, const Field* f, std::u32string_view gap) {
  if (Empty(f)) return;
  std::size_t from = 0, to = f->text.size();
  while (from < to && IsBlank(f->text[from])) ++from;
  while (to > from && IsBlank(f->text[to - 1])) --to;
  Append(out, *f, from, to, gap);
  // Until Finish runs, out.length holds only the excess of the sources. A field with 40 characters
  // held and a length of 55 adds 15 here, and Finish makes it 40 + 15 = 55.
  if (f->length > f->text.size()) out.length += f->length - f->text.size();
}

// The length must go back to 0, because AppendAll and Finish only ever add to it.
void Clear(Field& f) {
  f.text.clear();
  f.at.clear();
  f.length = 0;
  f.start = {};
}

// To be called once per line, after the last append; a second call would count the text twice.
void Finish(Field& f) { f.length += f.text.size(); }

}  // namespace

// Fills the three lines and sets two flags for what they leave out: `moreStreet` for further
// street lines and `country` for a country. Null and blank parts are treated alike.
void ComposeLines(const ContactParts& p, ComposedLines& out) {
  Clear(out.name);
  Clear(out.street);
  Clear(out.city);
  out.moreStreet = false;
  out.country = !Empty(p.country);

  // Given and family name come before the full name, and the company is used only when there is no
  // person's name at all.
  if (!Empty(p.given) || !Empty(p.family)) {
    AppendAll(out.name, p.given, U" ");
    AppendAll(out.name, p.family, U" ");
  } else if (!Empty(p.fullName)) {
    AppendAll(out.name, p.fullName, U" ");
  } else {
    AppendAll(out.name, p.company, U" ");
  }

  // A city or postal code of its own rules out reading the address from lines of one cell: a
  // street of several lines then gives its first line, and the others only set `moreStreet`.
  const bool cityParts = !Empty(p.city) || !Empty(p.postalCode);
  // The address as lines of one cell: the street's own, or the formatted one.
  const Field* block = nullptr;
  if (!cityParts && !Empty(p.street) && Lines{p.street}.Count() > 1) {
    block = p.street;
  } else if (!cityParts && Empty(p.street) && !Empty(p.formatted)) {
    block = p.formatted;
  }
  if (block) {
    Lines lines{block};
    // Counted ahead, since the loop must know which line is last. Four lines, street, flat, city
    // and country, give n = 3: the first goes to the street, the second sets `moreStreet`, the
    // third is the city. Two lines are street and city; a single one is the street, with the city
    // left empty.
    std::size_t n = lines.Count();
    std::size_t from, to;
    // The last of three or more lines is the country.
    if (n >= 3) {
      --n;
      out.country = true;
    }
    for (std::size_t i = 0; i < n && lines.Next(from, to); ++i) {
      if (i == 0) {
        Append(out.street, *block, from, to, U"");
      } else if (i + 1 == n) {
        Append(out.city, *block, from, to, U"");
      } else {
        out.moreStreet = true;
      }
    }
  } else {
    AppendFirstLine(out.street, p.street, U"");
    out.moreStreet = !Empty(p.street2) || Lines{p.street}.Count() > 1;
    if (!Empty(p.region)) {
      // "Springfield, IL 62701"
      AppendAll(out.city, p.city, U"");
      // Region and postal code are joined on their own first, so that ", " comes once, before the
      // pair. Without a city the line is just "IL 62701", as Append leaves out the gap on an empty
      // line.
      Field right;
      AppendAll(right, p.region, U"");
      AppendAll(right, p.postalCode, U" ");
      if (!right.text.empty()) {
        Append(out.city, right, 0, right.text.size(), U", ");
        // `right` was not finished, so its length is only the excess; its text is already part of
        // the city line and is counted by Finish below.
        out.city.length += right.length;
      }
    } else {
      // "80331 München"
      AppendAll(out.city, p.postalCode, U"");
      AppendAll(out.city, p.city, U" ");
    }
  }
  Finish(out.name);
  Finish(out.street);
  Finish(out.city);
}

}  // namespace merge
