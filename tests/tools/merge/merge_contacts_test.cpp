// Address lists as people's tools export them, a few contacts each with
// national letters, written byte for byte as those tools write them: the
// labels that come out, and what the program says about the rest.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "merge_fixture.h"
#include "printing/text/cp437_text.h"

namespace merge_test {
namespace {

using testing_support::SameStream;

// What goes to the printer for text written here in UTF-8.
std::string Cp437(const std::string& utf8) {
  // A letter that code page 437 lacks is a mistake in the test's own table, so it fails here with
  // the text shown. The empty string only lets the test run on.
  std::size_t failedAt = 0;
  const auto bytes = printing::ConvertText("CP437", "UTF-8", utf8, failedAt);
  EXPECT_TRUE(bytes) << utf8;
  return bytes.value_or("");
}

// Encodes a list written here in UTF-8 as the bytes the export would hold. A failed conversion
// yields "?", which is no list of contacts, so the case that uses it fails on its labels.
std::string Windows1252(const std::string& utf8) {
  std::size_t failedAt = 0;
  return printing::ConvertText("WINDOWS-1252", "UTF-8", utf8, failedAt).value_or("?");
}

// UTF-16 LE with its byte order mark, as Excel saves "Unicode text".
std::string Utf16Le(const std::string& utf8) {
  std::size_t failedAt = 0;
  // The mark is put in front as raw bytes after the conversion, because FF FE is not valid UTF-8
  // and could not go through it.
  return "\xFF\xFE" + printing::ConvertText("UTF-16LE", "UTF-8", utf8, failedAt).value_or("?");
}

// One export and what must come of it. `what` names the case in a failure, and `file` is the name
// under which the bytes are written to the scratch folder; the name also shows up at the start of
// many expected messages.
struct Export {
  const char* what;
  const char* file;
  // Already in the encoding of the export, and written to disk unchanged.
  std::string bytes;
  // Placed after the usual arguments and before the file name.
  std::vector<std::string> options;
  // Lines in UTF-8: name, street, city.
  std::vector<std::array<std::string, 3>> labels;
  // In this table 1 stands for a job that was printed although something was warned about, and 0
  // for one without warnings.
  int exit;
  std::vector<std::string> messages;  // each found in standard error
};

// The table behind the test below. Expected labels are in UTF-8 whatever the encoding of the
// export, and the test converts them. The city line follows the address: with a state it reads
// "Springfield, IL 62701", without one the postal code comes first, as in "80331 München". A
// contact with a name but no address in a sheet still gets a label with two empty lines (Bob,
// Élodie), whereas a vCard without an address is skipped and counted.
std::vector<Export> Exports() {
  // Some rows hinge on small details. Rosa's country stands only in her formatted address, yet it
  // makes the third of the 3 countries left off. José has no home address, so his business one is
  // used and its "Suite 5" draws the warning; Zoë has both, so one is counted as not printed. The
  // u followed by CC 88 must print as the single letter ü. In the first vCard the second address
  // wins because it carries type=pref; the next card has neither N nor FN text, so ORG supplies
  // the name with its "\," read as a comma.
  return {
      {"Google Contacts, as exported today: the parts of the first address, the formatted "
       "address where they are missing",
       "contacts.csv",
       "First Name,Middle Name,Last Name,Phonetic First Name,Nickname,File As,Organization "
       "Name,Organization Title,Birthday,Notes,Labels,E-mail 1 - Label,E-mail 1 - Value,Phone 1 "
       "- Label,Phone 1 - Value,Address 1 - Label,Address 1 - Formatted,Address 1 - "
       "Street,Address 1 - City,Address 1 - PO Box,Address 1 - Region,Address 1 - Postal "
       "Code,Address 1 - Country,Address 1 - Extended Address\n"
       "Ann,,Smith,,,,,,,,* myContacts,* Home,ann@example.com,Mobile,+1 555 0100,Home,\"1 Main "
       "St\nSpringfield, IL 62701\nUS\",1 Main St,Springfield,,IL,62701,US,\n"
       "Jürgen,,Müller,,,,Bäckerei Müller,,,,* myContacts,,,,,Work,,Hauptstraße "
       "5,München,,,80331,Deutschland,\n"
       "Rosa,,Díaz,,,,,,,,* myContacts,,,,,Home,\"Calle Mayor 1\n28013 "
       "Madrid\nEspaña\",,,,,,,\n"
       "Bob,,,,,,,,,,* myContacts,,,Mobile,+1 555 0199,,,,,,,,,\n",
       {},
       {{"Ann Smith", "1 Main St", "Springfield, IL 62701"},
        {"Jürgen Müller", "Hauptstraße 5", "80331 München"},
        {"Rosa Díaz", "Calle Mayor 1", "28013 Madrid"},
        {"Bob", "", ""}},
       1,
       {"contacts.csv:1: warning: 13 columns are not printed: \"Phonetic First Name\", "
        "\"Nickname\", \"File As\", \"Organization Title\", \"Birthday\", \"Notes\", \"Labels\", "
        "\"E-mail 1 - Label\" and 5 more (a label takes the name, the street and the city line)\n",
        "contacts.csv: warning: the country of 3 addresses is left off the labels (column "
        "\"Address 1 - Country\"); a --line3 with its {column} prints it\n",
        "4 addresses, 4 labels, 2 warnings\n"}},
      {"Outlook in English: Windows-1252 and CRLF, the home address before the business one",
       "outlook.csv",
       Windows1252("\"Title\",\"First Name\",\"Middle Name\",\"Last Name\",\"Suffix\",\"Company\","
                   "\"Business Street\",\"Business Street 2\",\"Business City\",\"Business "
                   "State\",\"Business Postal Code\",\"Business Country/Region\",\"Home "
                   "Street\",\"Home City\",\"Home State\",\"Home Postal Code\",\"Home "
                   "Country/Region\",\"E-mail Address\"\r\n"
                   "\"\",\"José\",\"\",\"García\",\"\",\"Acme\",\"1 Main St\",\"Suite "
                   "5\",\"Springfield\",\"IL\",\"62701\",\"\",\"\",\"\",\"\",\"\",\"\",\"jose@"
                   "example.com\"\r\n"
                   "\"Ms.\",\"Zoë\",\"\",\"Brontë\",\"\",\"\",\"9 Work Rd\",\"\",\"Boston\",\"MA\","
                   "\"02101\",\"\",\"5 Elm St\",\"Salem\",\"MA\",\"01970\",\"\",\"\"\r\n"),
       {"--encoding", "windows-1252"},
       {{"José García", "1 Main St", "Springfield, IL 62701"},
        {"Zoë Brontë", "5 Elm St", "Salem, MA 01970"}},
       1,
       {"outlook.csv:1: warning: 3 columns are not printed: \"Title\", \"Suffix\", \"E-mail "
        "Address\"",
        "outlook.csv:2: warning: a second street line is not printed (a label has one)\n",
        "2 addresses, 2 labels, 1 other address of a contact not printed, 2 warnings\n"}},
      {"Outlook in German",
       "kontakte.csv",
       Windows1252("\"Anrede\",\"Vorname\",\"Weitere Vornamen\",\"Nachname\",\"Firma\",\"Straße "
                   "geschäftlich\",\"Ort geschäftlich\",\"Postleitzahl geschäftlich\",\"Straße "
                   "privat\",\"Ort privat\",\"Bundesland/Kanton privat\",\"Postleitzahl "
                   "privat\",\"Land/Region privat\"\r\n"
                   "\"Herr\",\"Jürgen\",\"\",\"Müller\",\"\",\"\",\"\",\"\",\"Hauptstraße "
                   "5\",\"München\",\"\",\"80331\",\"\"\r\n"
                   "\"Frau\",\"Käthe\",\"\",\"Groß\",\"Öko GmbH\",\"Am Wehr 2\",\"Köln\","
                   "\"50667\",\"\",\"\",\"\",\"\",\"\"\r\n"),
       {"--encoding", "windows-1252"},
       {{"Jürgen Müller", "Hauptstraße 5", "80331 München"},
        {"Käthe Groß", "Am Wehr 2", "50667 Köln"}},
       1,
       {"kontakte.csv:1:1: warning: the column \"Anrede\" is not printed"}},
      {"Thunderbird: a trailing comma on every row",
       "thunderbird.csv",
       "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Work "
       "Phone,Home Phone,Home Address,Home Address 2,Home City,Home State,Home ZipCode,Home "
       "Country,Work Address,Work Address 2,Work City,Work State,Work ZipCode,Work "
       "Country,Organization,Notes,\r\n"
       "François,Lefèvre,François Lefèvre,,fl@example.fr,,,,12 rue de la Paix,,Paris,,75002,"
       "France,,,,,,,,,\r\n"
       ",,Élodie,,eve@example.fr,,,,,,,,,,,,,,,,,,\r\n",
       {},
       {{"François Lefèvre", "12 rue de la Paix", "75002 Paris"}, {"Élodie", "", ""}},
       1,
       {"the country of 1 address is left off", "2 addresses, 2 labels, 2 warnings\n"}},
      {"a German LibreOffice sheet with semicolons, a letter typed decomposed",
       "adressen.csv",
       "Vorname;Name;Straße;PLZ;Ort\n"
       "Jürgen;Mu\xCC\x88ller;Hauptstraße 5;80331;München\n"
       ";;;;\n"
       "Anna;Schmidt;Lindenweg 3;01067;Dresden\n",
       {},
       {{"Jürgen Müller", "Hauptstraße 5", "80331 München"},
        {"Anna Schmidt", "Lindenweg 3", "01067 Dresden"}},
       0,
       {"2 addresses, 2 labels, 0 warnings\n"}},
      {"a French sheet",
       "carnet.csv",
       "Prénom;Nom;Adresse;Code postal;Ville\nFrançoise;Côté;3 place du Marché;69001;Lyon\n",
       {},
       {{"Françoise Côté", "3 place du Marché", "69001 Lyon"}},
       0,
       {}},
      {"a Spanish sheet",
       "agenda.csv",
       "Nombre,Apellidos,Dirección,Código postal,Ciudad\nÑuño,Peña Ibáñez,Calle "
       "Mayor 1,28013,Madrid\n",
       {},
       {{"Ñuño Peña Ibáñez", "Calle Mayor 1", "28013 Madrid"}},
       0,
       {}},
      {"an Italian sheet",
       "rubrica.csv",
       "Nome;Cognome;Indirizzo;CAP;Città\nNiccolò;Bellù;Via Roma 10;00184;Roma\n",
       {},
       {{"Niccolò Bellù", "Via Roma 10", "00184 Roma"}},
       0,
       {}},
      {"Excel's \"Unicode text\": UTF-16 LE with its mark, tabs, CRLF",
       "liste.txt",
       Utf16Le("Vorname\tNachname\tStraße\tPLZ\tOrt\r\nJürgen\tMüller\t\"Hauptstraße 5, "
               "Hof\"\t80331\tMünchen\r\n"),
       {},
       {{"Jürgen Müller", "Hauptstraße 5, Hof", "80331 München"}},
       0,
       {}},
      {"Apple Contacts: vCard 3.0 with the preferred address in an item group",
       "Ann.vcf",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Apple Inc.//macOS 14.0//EN\r\nN:Smith;Ann;;;\r\n"
       "FN:Ann Smith\r\nORG:Smith\\, Jones & Co.;\r\nitem1.ADR;type=WORK:;;9 Work "
       "Rd;Boston;MA;02101;\r\nitem2.ADR;type=HOME;type=pref:;;5 Elm St;Salem;MA;01970;United "
       "States\r\nitem2.X-ABADR:us\r\nTEL;type=CELL;type=VOICE;type=pref:+1 555 0100\r\n"
       "END:VCARD\r\n"
       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:;;;;\r\nFN:\r\nORG:Smith\\, Jones & Co.;\r\n"
       "ADR;type=WORK:;;1 Main St;Springfield;IL;62701;\r\nEND:VCARD\r\n",
       {},
       {{"Ann Smith", "5 Elm St", "Salem, MA 01970"},
        {"Smith, Jones & Co.", "1 Main St", "Springfield, IL 62701"}},
       1,
       {"2 addresses, 2 labels, 1 other address of a contact not printed, 1 warning\n"}},
      {"a phone's vCard 2.1: quoted-printable UTF-8 with a soft line break, and a card with "
       "only a phone number",
       "export",
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J="
       "C3=BCrgen;;;\r\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen M=C3=BCller\r\n"
       "TEL;CELL:+491701234567\r\nADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;Hauptstra="
       "C3=9Fe 5;M=C3=BCnch=\r\nen;;80331;Deutschland\r\nEND:VCARD\r\n"
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN:;Mama;;;\r\nTEL;CELL:+491701234568\r\nEND:VCARD\r\n"
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Gro=DF;"
       "Ren=E9\r\nADR;WORK;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:;;Am Wehr 2;K=F6ln;;"
       "50667\r\nEND:VCARD\r\n",
       {},
       {{"Jürgen Müller", "Hauptstraße 5", "80331 München"},
        {"René Groß", "Am Wehr 2", "50667 Köln"}},
       1,
       {"2 addresses, 2 labels, 1 vCard without an address skipped, 1 warning\n"}},
  };
}

// Runs each export through the program in this process and checks four things: the exit code, that
// a job exists, its bytes against a stream built from the expected labels, and the messages.
TEST_F(MergeTest, ExportsOfAddressBooksAndSheetsPrintTheirContacts) {
  for (const Export& e : Exports()) {
    SCOPED_TRACE(e.what);
    // The cases share one folder. A job left by the case before would pass for this one's output
    // if this run wrote none.
    std::filesystem::remove(dir / "job.prn");
    dir.WriteFile(e.file, e.bytes);
    // Starts from the library, picture 1 and the job file, then adds the options of the case and
    // last the list.
    std::vector<std::string> args = Args({});
    args.insert(args.end(), e.options.begin(), e.options.end());
    args.push_back(dir / e.file);
    const Outcome o = RunHere(args);
    EXPECT_EQ(o.exit, e.exit) << o.err;
    std::vector<Label> labels;
    // Picture 1 is the one Args asks for, and no export here has a picture or count column, so
    // each label is expected once.
    for (const auto& l : e.labels) labels.push_back({1, Cp437(l[0]), Cp437(l[1]), Cp437(l[2])});
    // Stops the whole test, later cases included, since without a job there is nothing to compare.
    ASSERT_TRUE(JobWritten()) << o.err;
    EXPECT_TRUE(SameStream(Job(), ExpectedJob(labels)));
    // The messages are looked for as pieces, in no set order, so a case may quote just part of a
    // line; an empty list checks nothing.
    for (const std::string& m : e.messages) EXPECT_NE(o.err.find(m), std::string::npos) << o.err;
  }
}

}  // namespace
}  // namespace merge_test
