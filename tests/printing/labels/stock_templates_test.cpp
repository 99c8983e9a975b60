// gLabels' template files read as stocks: the format's shapes, units,
// layouts, equivalents and namespace from small fixtures; what a broken
// file gives; and a handful of Debian's glabels-data templates checked
// against their XML.
#include "printing/labels/stock_templates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "printing/labels/template_folders.h"
#include "support/temp_dir.h"

namespace printing {
namespace {

// Multiplying by one of these turns millimetres or points into inches, the unit a stock's lengths
// are kept in: 297 * Mm is about 11.69 inches and 255 * Pt about 3.54.
constexpr double Mm = 1 / 25.4;
constexpr double Pt = 1 / 72.0;

// With the catalogue empty at the start, stocks[0] is the first template that loads. The name
// opens no file; it is put before the line number in sources and warnings, as in "t.xml:5".
StockCatalog Read(const std::string& xml, const std::string& name = "t.xml") {
  StockCatalog catalog;  // no built-in rows: the file's templates alone
  ReadTemplates(xml, name, BuiltInPaperSizes(), catalog);
  return catalog;
}

TEST(TemplateLength, ReadsEveryUnitAndABareNumberAsPoints) {
  // Besides the units, the rows settle the loose ends: blanks around the number or before the unit
  // are taken, while a unit without a number, an unknown unit, a number too big for a double or
  // anything after the unit is refused. A pica is 12 points, so 6pc is 72 points, or one inch.
  const struct {
    const char* text;
    double inches;  // < 0: not a length
  } cases[] = {{"72", 1},  {"36pt", 0.5},     {"2in", 2},    {"25.4mm", 1},     {"2.54cm", 1},
               {"6pc", 1}, {" 1in ", 1},      {"1 in", 1},   {"-3mm", -3 * Mm}, {"", -1},
               {"in", -1}, {"3furlongs", -1}, {"1e400", -1}, {"nan", -1},       {"1in2", -1}};
  for (const auto& c : cases) {
    const auto inches = TemplateLength(c.text);
    // The mark for text that must be refused is exactly -1, not just a value below zero: "-3mm"
    // expects about -0.118 and has to be read as a length.
    if (c.inches == -1) {
      EXPECT_FALSE(inches) << c.text;
    } else {
      // ASSERT and not EXPECT, because the next line dereferences the optional.
      ASSERT_TRUE(inches) << c.text;
      EXPECT_NEAR(*inches, c.inches, 1e-12) << c.text;
    }
  }
}

// One file of every shape, with the 3.0 namespace, an equivalent part, a
// second layout, a roll given portrait and the older name= form.
constexpr const char* Shapes = R"(<?xml version="1.0"?>
<Glabels-templates xmlns="http://glabels.org/xmlns/3.0/">
  <Template brand="Acme" part="R 10/B" size="A4" _description="Round">
    <Label-round id="0" radius="10mm" waste="1mm">
      <Markup-margin size="1.5mm"/>
      <Layout nx="2" ny="3" x0="10mm" y0="20mm" dx="25mm" dy="30mm"/>
    </Label-round>
  </Template>
  <Template brand="Acme" part="R10C" equiv="R 10/B"/>
  <Template brand="Acme" part="E1" size="US-Letter" description="Oval">
    <Label-ellipse id="0" width="1.5in" height="0.75in">
      <Layout nx="1" ny="1" x0="0.5in" y0="1in" dx="0" dy="0"/>
    </Label-ellipse>
  </Template>
  <Template brand="Acme" part="CD2" size="A4" _description="CD">
    <Label-cd id="0" radius="58mm" hole="20mm">
      <Layout nx="1" ny="2" x0="5mm" y0="5mm" dx="120mm" dy="171mm"/>
      <Layout nx="1" ny="1" x0="89mm" y0="90mm" dx="120mm" dy="120mm"/>
    </Label-cd>
  </Template>
  <Template brand="Acme" part="Roll 1" size="Other" width="82pt" height="255pt">
    <Label-rectangle id="0" width="82pt" height="255pt">
      <Layout nx="1" ny="1" x0="0" y0="0" dx="0" dy="0"/>
    </Label-rectangle>
  </Template>
  <Template name="Old 77" size="US-Letter">
    <Label-rectangle id="0" width="4in" height="2in">
      <Layout nx="2" ny="5" x0="0.15in" y0="0.5in" dx="4.2in" dy="2in"/>
    </Label-rectangle>
  </Template>
</Glabels-templates>
)";

TEST(ReadTemplates, ReadsEveryShapeUnitAndLayoutOfTheFormat) {
  const StockCatalog c = Read(Shapes, "acme-templates.xml");
  EXPECT_TRUE(c.warnings.empty()) << testing::PrintToString(c.warnings);
  std::vector<std::string> names;
  for (const LabelStock& s : c.stocks) names.push_back(s.name);
  // A name is brand and part in lower case, joined by a hyphen, with blanks and slashes made
  // hyphens too: "Acme" and "R 10/B" give acme-r-10-b. The older name="Old 77" gives old-77 by the
  // same rule. Stocks stand in file order, which the indexes 0 to 5 below count on.
  EXPECT_EQ(names, (std::vector<std::string>{"acme-r-10-b", "acme-r10c", "acme-e1", "acme-cd2",
                                             "acme-roll-1", "old-77"}));

  const LabelStock& round = c.stocks[0];
  EXPECT_EQ(round.kind, StockKind::Sheet);
  EXPECT_EQ(round.shape, LabelShape::Round);
  EXPECT_EQ(round.sheetName, "A4");
  // The file says just size="A4"; the height comes from the table of paper sizes handed to
  // ReadTemplates.
  EXPECT_NEAR(round.page.heightInches, 297 * Mm, 1e-9);
  // A round label is given by its radius and kept by its diameter, so 10 mm becomes a width of 20
  // mm. The waste of 1 mm around it is not added, or this would be 22.
  EXPECT_NEAR(round.labelWidth, 20 * Mm, 1e-9);
  EXPECT_NEAR(round.labelMargin, 1.5 * Mm, 1e-9);
  ASSERT_EQ(round.grids.size(), 1u);
  EXPECT_EQ(round.grids[0].columns, 2);
  EXPECT_EQ(round.grids[0].rows, 3);
  EXPECT_NEAR(round.grids[0].pitchY, 30 * Mm, 1e-9);
  EXPECT_EQ(round.source, "acme-templates.xml:3");
  EXPECT_EQ(round.description, "Round");

  // The equivalent is the same stock under its own name and line.
  EXPECT_NEAR(c.stocks[1].grids[0].left, 10 * Mm, 1e-9);
  EXPECT_EQ(c.stocks[1].source, "acme-templates.xml:9");

  EXPECT_EQ(c.stocks[2].shape, LabelShape::Ellipse);
  // This template has description= where the others have _description=; both spellings fill the
  // same field.
  EXPECT_EQ(c.stocks[2].description, "Oval");
  EXPECT_NEAR(c.stocks[2].labelMargin, DefaultLabelMargin, 1e-12);  // none given

  // A CD sheet of two layouts fills three cells, in order.
  const LabelStock& cd = c.stocks[3];
  EXPECT_EQ(cd.shape, LabelShape::Cd);
  // Unlike the label's radius, which is doubled into a width, the hole stays a radius.
  EXPECT_NEAR(cd.holeRadius, 20 * Mm, 1e-9);
  // LayoutForStock runs the grids into one list, the first grid's cells first. The 1 x 2 layout
  // gives cells 0 and 1, the second at 5 + 171 = 176 mm down; the 1 x 1 layout gives cell 2, at 89
  // mm across.
  const LabelLayout cells = LayoutForStock(cd);
  ASSERT_EQ(cells.cells.size(), 3u);
  EXPECT_NEAR(cells.cells[1].y, 176 * Mm, 1e-9);
  EXPECT_NEAR(cells.cells[2].x, 89 * Mm, 1e-9);

  // A page of one label its own size is a roll, kept long side across.
  const LabelStock& roll = c.stocks[4];
  EXPECT_EQ(roll.kind, StockKind::Roll);
  // The file gives 82 x 255 points, upright. Label and page are turned together, so both widths
  // are 255 points; turning one alone would leave the label off its page.
  EXPECT_NEAR(roll.labelWidth, 255 * Pt, 1e-9);
  EXPECT_NEAR(roll.page.widthInches, 255 * Pt, 1e-9);
  // The format's US-Letter is kept under the name Letter.
  EXPECT_EQ(c.stocks[5].sheetName, "Letter");
}

TEST(ReadTemplates, ABrokenTemplateIsLeftOutWithItsLineAndTheRestLoad) {
  const std::string file = R"(<Glabels-templates>
  <Template brand="A" part="1" size="A4">
    <Label-rectangle width="2in" height="1in"><Layout nx="1" ny="1"/></Label-rectangle>
  </Template>
  <Template brand="A" part="2" size="B99">
    <Label-rectangle width="2in" height="1in"><Layout nx="1" ny="1"/></Label-rectangle>
  </Template>
  <Template brand="A" part="3" size="A4">
    <Label-rectangle width="2ft" height="1in"><Layout nx="1" ny="1"/></Label-rectangle>
  </Template>
  <Template brand="A" part="4" size="A4">
    <Label-rectangle width="2in" height="1in"><Layout nx="0" ny="1"/></Label-rectangle>
  </Template>
  <Template brand="A" part="5" size="A4">
    <Label-rectangle width="2in" height="1in"/>
  </Template>
  <Template brand="A" part="6" equiv="99"/>
  <Template brand="A" part="7" size="A4">
    <Label-round radius="1in"><Layout nx="1" ny="1" x0="0" y0="0" dx="2in" dy="2in"/></Label-round>
  </Template>
  <Template brand="A" part="8" size="A4">
    <Label-round radius="175in"><Layout nx="1" ny="1"/></Label-round>
  </Template>
</Glabels-templates>)";
  const StockCatalog c = Read(file);
  // Parts 1 and 7 load. Part 1 shows that a Layout may leave out its offsets and pitches; part 7
  // that a pitch equal to the label's diameter, 2 inches for a radius of 1, is accepted.
  ASSERT_EQ(c.stocks.size(), 2u);
  EXPECT_EQ(c.stocks[0].name, "a-1");
  EXPECT_EQ(c.stocks[1].name, "a-7");
  const std::vector<std::string> expected = {
      "t.xml:5: template left out: size=\"B99\" is no paper size",
      "t.xml:9: template left out: width=\"2ft\" is not a length",
      "t.xml:12: template left out: nx=\"0\" is not a count",
      "t.xml:15: template left out: no Layout",
      "t.xml:17: template left out: equiv=\"99\" is no earlier part",
      "t.xml:22: template left out: a label larger than any sheet or roll",
  };
  EXPECT_EQ(c.warnings, expected);
}

// A stock's name is one word whatever the file's brand and part hold: a
// line break given as a character reference would otherwise end a message
// line where a name is printed.
TEST(ReadTemplates, ANameIsOneWordOfNoControlCharacter) {
  // The breaks must be written as character references. XML turns a plain line break inside an
  // attribute into a blank, so it would not put a control character before the reader.
  const StockCatalog c = Read(R"(<Glabels-templates>
  <Template brand="Shop&#10;Co" part="R&#13;1/2" size="A4">
    <Label-rectangle width="2in" height="1in"><Layout nx="1" ny="1"/></Label-rectangle>
  </Template>
</Glabels-templates>)");
  ASSERT_EQ(c.stocks.size(), 1u) << (c.warnings.empty() ? "" : c.warnings[0]);
  EXPECT_EQ(c.stocks[0].name, "shop-co-r-1-2");
}

TEST(ReadTemplates, AFileThatIsNotXmlWarnsWithItsLineAndAddsNothing) {
  const struct {
    const char* what;
    // A std::string with its length given, since the binary case begins with a zero byte and would
    // be empty as a C string.
    std::string text;
    std::string warning;  // how it begins
  } cases[] = {
      {"cut off", "<Glabels-templates>\n<Template brand=\"A\"", "t.xml:2: not a template file: "},
      {"tags crossed", "<Glabels-templates>\n\n<Template></Label-round>",
       "t.xml:3: not a template file: "},
      {"other XML", "<?xml version=\"1.0\"?>\n<html/>", "t.xml:2: not a template file: its root"},
      {"binary", std::string("\0\x01\x02<", 4), "t.xml:1: not a template file: "},
      // An entity that would swell to gigabytes is not expanded.
      {"entities",
       "<!DOCTYPE t [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>\n<Glabels-templates>"
       "<Template brand=\"&c;\" part=\"1\" size=\"A4\"/></Glabels-templates>",
       "t.xml:2: template left out: no label"},
  };
  for (const auto& c : cases) {
    const StockCatalog catalog = Read(c.text);
    EXPECT_TRUE(catalog.stocks.empty()) << c.what;
    ASSERT_EQ(catalog.warnings.size(), 1u) << c.what << testing::PrintToString(catalog.warnings);
    EXPECT_TRUE(catalog.warnings[0].starts_with(c.warning))
        << c.what << ": " << catalog.warnings[0];
    // Printable ASCII, 32 to 126, so bytes of a binary file cannot come out in the message. A byte
    // above 127 fails whether char is signed, where it is negative, or unsigned.
    for (char ch : catalog.warnings[0])
      EXPECT_TRUE(ch >= 32 && ch < 127) << c.what << ": " << catalog.warnings[0];
  }
}

TEST(StockCatalog, BuiltInRowsWinNamesMatchInAnyCaseAndTheNearestAreOffered) {
  testing_support::TempDir dir;
  dir.MakeDir("mine");
  // The file's Avery 5160 is put on A4 on purpose: the built-in one is on Letter, so the sheet
  // found below tells which of the two was kept.
  dir.WriteFile("mine/own-templates.xml", R"(<Glabels-templates>
  <Template brand="Avery" part="5160" size="A4">
    <Label-rectangle width="1in" height="1in"><Layout nx="1" ny="1"/></Label-rectangle>
  </Template>
  <Template brand="Zeta" part="Z1" size="A4" _description="Freezer labels">
    <Label-rectangle width="1in" height="1in"><Layout nx="1" ny="1"/></Label-rectangle>
  </Template>
</Glabels-templates>)");
  dir.WriteFile("mine/bad.template", "<Template");
  // The flag beside the path says whether the folder is the system's; here it is a user's own.
  const StockCatalog c = LoadStockCatalog({{dir / "mine", false}});
  const LabelStock* avery = FindStock(c, "AVERY-5160");
  ASSERT_TRUE(avery);
  EXPECT_EQ(avery->source, "built in");
  EXPECT_EQ(avery->sheetName, "Letter");
  ASSERT_TRUE(FindStock(c, "zeta-z1"));
  EXPECT_EQ(FindStock(c, "zeta-z1")->source, dir / "mine/own-templates.xml:5");
  // The single warning is for bad.template. The second avery-5160 gives way to the built-in row
  // without one.
  ASSERT_EQ(c.warnings.size(), 1u);
  EXPECT_TRUE(c.warnings[0].starts_with(dir / "mine/bad.template:1: not a template file"))
      << c.warnings[0];

  // The last argument limits how many names come back. A wrong last character still finds zeta-z1,
  // and a part number typed without its brand still finds avery-l7160.
  EXPECT_EQ(NearestStockNames(c, "zeta-z2", 1), (std::vector<std::string>{"zeta-z1"}));
  EXPECT_EQ(NearestStockNames(c, "l7160", 1), (std::vector<std::string>{"avery-l7160"}));
  // "Freezer" stands in the template's description and "zeta" in its name, and the first is typed
  // in another case than the file's.
  const std::vector<std::string> words = {"FREEZER", "zeta"};
  const auto found = SearchStocks(c, words);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->name, "zeta-z1");
}

TEST(TemplateFolders, GivenFolderOrVariableThenTheUsersThenTheSystem) {
  // Folds the system flag into the text, so that one comparison checks folders, order and flags.
  const auto paths = [](const std::vector<TemplateFolder>& folders) {
    std::vector<std::string> p;
    p.reserve(folders.size());
    for (const auto& f : folders) p.push_back(f.path.string() + (f.system ? " (system)" : ""));
    return p;
  };
  // A given folder replaces the variable's, so /variable is absent; the home folder adds two
  // places.
  EXPECT_EQ(paths(TemplateFolders("/given", "/variable", "/home/ann", "/sys")),
            (std::vector<std::string>{"/given", "/home/ann/.config/libglabels/templates",
                                      "/home/ann/.glabels", "/sys (system)"}));
  // An empty argument adds no folder: without a home, neither of the two places under it is
  // listed.
  EXPECT_EQ(paths(TemplateFolders("", "/variable", "", "/sys")),
            (std::vector<std::string>{"/variable", "/sys (system)"}));
}

// Debian's glabels-data, where it is installed: a few templates of several
// brands, Letter and A4, round and rectangle, as their XML gives them.
TEST(GlabelsData, TemplatesOfSeveralBrandsReadAsTheirXmlGivesThem) {
  // GTEST_SKIP returns from the test, so nothing below runs without the folder.
  if (!std::filesystem::is_directory(SystemTemplateFolder))
    GTEST_SKIP() << SystemTemplateFolder << " is not there: install glabels-data "
                 << "(scripts/install-deps does) to check the template database";
  const StockCatalog c = LoadStockCatalog({{SystemTemplateFolder, true}});
  struct Case {
    const char* name;
    const char* sheet;
    LabelShape shape;
    double width, height, margin;  // of a label
    // In order: columns, rows, left, top, pitch across, pitch down, the lengths in inches. Later
    // layouts are covered by the count in grids alone.
    StockGrid first;               // its first layout
    std::size_t grids;
  } const cases[] = {
      // avery-us-templates.xml.
      {"avery-5163",
       "Letter",
       LabelShape::Rectangle,
       4,
       2,
       0.125,
       {2, 5, 0.1625, 0.5, 4.1875, 2},
       1},
      {"avery-3274.2", "Letter", LabelShape::Round, 1.5, 1.5, 0.0625, {4, 5, 0.5, 0.75, 2, 2}, 1},
      // herma-iso-templates.xml: bare numbers are points.
      {"herma-4283",
       "A4",
       LabelShape::Rectangle,
       544.252 * Pt,
       110.551 * Pt,
       5 * Pt,
       {1, 6, 25.5118 * Pt, 32.5984 * Pt, 544.252 * Pt, 133.228 * Pt},
       1},
      // endisch-templates.xml: round on A4, no margin given.
      {"endisch-6500012x",
       "A4",
       LabelShape::Round,
       12 * Mm,
       12 * Mm,
       DefaultLabelMargin,
       {13, 18, 9 * Mm, 15 * Mm, 15 * Mm, 15 * Mm},
       1},
      // databecker-iso-templates.xml, with the namespace: a CD sheet of two layouts.
      {"databecker-0562",
       "A4",
       LabelShape::Cd,
       116 * Mm,
       116 * Mm,
       3.2 * Mm,
       {1, 2, 5 * Mm, 5 * Mm, 120 * Mm, 171 * Mm},
       2},
      // online-templates.xml: a brand of two words.
      {"online-labels-ol875",
       "Letter",
       LabelShape::Rectangle,
       2.5935,
       1,
       DefaultLabelMargin,
       {3, 10, 0.21975, 0.5, 2.7335, 1},
       1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const LabelStock* s = FindStock(c, k.name);
    // ASSERT leaves the whole test, so one missing stock also stops the cases after it.
    ASSERT_TRUE(s);
    EXPECT_EQ(s->sheetName, k.sheet);
    EXPECT_EQ(s->shape, k.shape);
    EXPECT_NEAR(s->labelWidth, k.width, 1e-6);
    EXPECT_NEAR(s->labelHeight, k.height, 1e-6);
    EXPECT_NEAR(s->labelMargin, k.margin, 1e-6);
    ASSERT_EQ(s->grids.size(), k.grids);
    const StockGrid& g = s->grids[0];
    EXPECT_EQ(g.columns, k.first.columns);
    EXPECT_EQ(g.rows, k.first.rows);
    EXPECT_NEAR(g.left, k.first.left, 1e-6);
    EXPECT_NEAR(g.top, k.first.top, 1e-6);
    EXPECT_NEAR(g.pitchX, k.first.pitchX, 1e-6);
    EXPECT_NEAR(g.pitchY, k.first.pitchY, 1e-6);
  }
  // A look-alike of a built-in part (equiv="5160") is the built-in row, as
  // the name avery-5160 is, but comes from its own file.
  const LabelStock* alike = FindStock(c, "avery-5260");
  ASSERT_TRUE(alike);
  // FindStock without a catalogue does not look in c, so the pitch read from the file's equiv is
  // held against an independent one.
  EXPECT_NEAR(alike->grids[0].pitchX, FindStock("avery-5160")->grids[0].pitchX, 1e-12);
  // Searched for inside the source, which has the folder before the file name and a line number
  // after it; the line is left open.
  EXPECT_NE(alike->source.find("avery-us-templates.xml:"), std::string::npos) << alike->source;
  // The whole database reads: hundreds of stocks, and few templates left out.
  EXPECT_GT(c.stocks.size(), 1000u);
  EXPECT_LT(c.warnings.size(), 10u) << testing::PrintToString(c.warnings);
}

}  // namespace
}  // namespace printing
