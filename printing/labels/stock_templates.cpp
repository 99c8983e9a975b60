/*
 * Reads label template files and paper size lists, XML in the gLabels format, into a StockCatalog
 * and a PaperSizes map. Parse gives a document or a warning; ReadTemplates passes each Template
 * element to ReadTemplate, which finds the page, lets ReadLabel fill in shape and grids, and ends
 * in AddStock. The helpers throw Unusable, caught per element, so a bad entry costs a warning and
 * the others are still read. Paper sizes have to be read before the templates that name them, and
 * a template before those that refer to it by equiv.
 */
#include "printing/labels/stock_templates.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <optional>

namespace printing {
namespace {

// Larger than any template file (avery-iso-templates.xml is 300 kB).
constexpr std::size_t MaxFileBytes = 16u << 20;
constexpr double LargestInches = 200;  // no sheet or roll is longer
constexpr int MaxAcross = 1000;        // labels of one layout each way
// Limits the cells of all the layouts of a template together: Count alone would let one layout
// reach 1000 x 1000, and LayoutForStock lists every cell of a stock with several grids.
constexpr std::size_t MaxCells = 20000;
constexpr double RollMatch = 2 / 25.4;  // a one-label page the label's size is a roll

// What a warning shows of the file's own text: printable ASCII only.
std::string Shown(std::string text) {
  // The casts make bytes of 128 and up compare as such and not as negative values; each byte of a
  // UTF-8 character becomes its own question mark.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127) c = '?';
  return text;
}

// A description as --list-stocks shows it: its UTF-8 kept, control
// characters as blanks.
std::string Description(std::string text) {
  if (text.size() > 200) text.resize(200);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  return text;
}

struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct ContextFree {
  void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// The document, or nothing and a warning naming the file and the line.
Doc Parse(std::string_view text, const std::string& fileName, std::vector<std::string>& warnings) {
  // This limit also keeps the size within the int that xmlCtxtReadMemory takes.
  if (text.size() > MaxFileBytes) {
    warnings.push_back(fileName + ": larger than any template file; not read");
    return nullptr;
  }
  std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlNewParserCtxt());
  if (!context) {
    warnings.push_back(fileName + ": no memory to read it");
    return nullptr;
  }
  // No network, no DTD, no entities expanded, nothing reported on its own:
  // the file is anyone's.
  Doc doc(xmlCtxtReadMemory(context.get(), text.data(), static_cast<int>(text.size()),
                            fileName.c_str(), nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) {
    // The error record belongs to the context, so its text is copied before the context is freed
    // on return. libxml2 ends its messages with a line break, which the loop drops.
    const xmlError* e = xmlCtxtGetLastError(context.get());
    std::string message = e && e->message ? e->message : "not XML";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
      message.pop_back();
    warnings.push_back(Shown(fileName + ":" + std::to_string(e ? e->line : 0) +
                             ": not a template file: " + message));
    return nullptr;
  }
  return doc;
}

// libxml2 keeps a namespace prefix apart from the name, so this is the bare element name. The view
// lasts only as long as the document.
std::string_view Name(const xmlNode* node) {
  return node->name ? reinterpret_cast<const char*>(node->name) : "";
}

// Elements of the format, with or without the 3.0 namespace.
bool Is(const xmlNode* node, std::string_view name) {
  return node->type == XML_ELEMENT_NODE && Name(node) == name;
}

std::optional<std::string> Attribute(const xmlNode* node, const char* name) {
  // The value is a copy that must be released with xmlFree. Null means the attribute is absent,
  // which Length and ReadTemplate treat differently from an empty one.
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

std::string Line(const std::string& fileName, const xmlNode* node) {
  return fileName + ":" + std::to_string(xmlGetLineNo(node));
}

// A problem with one template, to leave it out.
struct Unusable {
  // The element at fault, whose line the warning gives. It points into the document, so the
  // exception has to be caught while the document is alive, as both readers do.
  const xmlNode* node;
  std::string what;
};

// A missing attribute throws if required and otherwise gives the fallback; a non-empty value that
// cannot be read throws either way. Zero is accepted, since a layout may start at the page's edge,
// so callers that need a size above zero test for it themselves.
double Length(const xmlNode* node, const char* name, bool required, double fallback = 0) {
  const auto text = Attribute(node, name);
  // An empty optional length is its default, as gLabels reads it.
  if (!text || (text->empty() && !required)) {
    if (required) throw Unusable{node, std::string("no ") + name};
    return fallback;
  }
  const auto inches = TemplateLength(*text);
  if (!inches || *inches < 0 || *inches > LargestInches)
    throw Unusable{node, std::string(name) + "=\"" + text->substr(0, 40) + "\" is not a length"};
  return *inches;
}

int Count(const xmlNode* node, const char* name) {
  const auto text = Attribute(node, name);
  int value = 0;
  if (!text) throw Unusable{node, std::string("no ") + name};
  // from_chars stops at the first character that is not a digit, so at must reach the end: 3
  // passes, while 3.5 and 3x are refused.
  const auto [at, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (ec != std::errc() || at != text->data() + text->size() || value < 1 || value > MaxAcross)
    throw Unusable{node, std::string(name) + "=\"" + text->substr(0, 40) + "\" is not a count"};
  return value;
}

// Decides only whether sizes are shown in millimetres; the lengths themselves are stored in
// inches.
bool MetricText(const xmlNode* node, const char* name) {
  const auto text = Attribute(node, name);
  return text && (text->ends_with("mm") || text->ends_with("cm"));
}

// The label of a template: its shape, size, margin and layouts.
void ReadLabel(const xmlNode* label, LabelStock& s) {
  if (Is(label, "Label-rectangle")) {
    s.shape = LabelShape::Rectangle;
    s.labelWidth = Length(label, "width", true);
    s.labelHeight = Length(label, "height", true);
    s.metric = MetricText(label, "width");
  } else if (Is(label, "Label-round")) {
    s.shape = LabelShape::Round;
    s.labelWidth = s.labelHeight = 2 * Length(label, "radius", true);
    s.metric = MetricText(label, "radius");
  } else if (Is(label, "Label-ellipse")) {
    s.shape = LabelShape::Ellipse;
    s.labelWidth = Length(label, "width", true);
    s.labelHeight = Length(label, "height", true);
    s.metric = MetricText(label, "width");
  } else {  // Label-cd
    s.shape = LabelShape::Cd;
    const double radius = Length(label, "radius", true);
    s.holeRadius = Length(label, "hole", true);
    // A clipped CD (a business card CD) is narrower than its circle.
    s.labelWidth = Length(label, "width", false, 2 * radius);
    s.labelHeight = Length(label, "height", false, 2 * radius);
    s.metric = MetricText(label, "radius");
    if (s.holeRadius >= radius) throw Unusable{label, "the hole is no smaller than the CD"};
  }
  if (!(s.labelWidth > 0) || !(s.labelHeight > 0)) throw Unusable{label, "a label of no size"};
  // Each length is within reason, but a radius is half the label.
  if (s.labelWidth > LargestInches || s.labelHeight > LargestInches)
    throw Unusable{label, "a label larger than any sheet or roll"};
  // Set before the children are read, so a Markup-margin replaces it wherever it stands among the
  // layouts.
  s.labelMargin = DefaultLabelMargin;
  std::size_t cells = 0;
  for (const xmlNode* child = label->children; child; child = child->next) {
    if (Is(child, "Markup-margin")) {
      s.labelMargin = Length(child, "size", true);
    } else if (Is(child, "Layout")) {
      StockGrid g;
      g.columns = Count(child, "nx");
      g.rows = Count(child, "ny");
      g.left = Length(child, "x0", false);
      g.top = Length(child, "y0", false);
      g.pitchX = Length(child, "dx", false);
      g.pitchY = Length(child, "dy", false);
      // Added up over the layouts and tested before the grid is stored. Each factor is at most
      // 1000, so the product cannot overflow.
      cells += static_cast<std::size_t>(g.columns) * static_cast<std::size_t>(g.rows);
      if (cells > MaxCells) throw Unusable{child, "more labels than any sheet holds"};
      s.grids.push_back(g);
    }
  }
  // ReadTemplate takes the first grid without asking, so there must be one.
  if (s.grids.empty()) throw Unusable{label, "no Layout"};
}

void ReadTemplate(const xmlNode* t, const std::string& fileName, const PaperSizes& sizes,
                  StockCatalog& catalog) {
  auto brand = Attribute(t, "brand");
  auto part = Attribute(t, "part");
  if (!brand || !part) {
    // The older form: name="Avery 5160".
    const auto name = Attribute(t, "name");
    if (!name) throw Unusable{t, "no brand and part"};
    // Only the first blank divides: Avery 5160 gives Avery and 5160. A name without a blank leaves
    // part empty and is refused below.
    const std::size_t blank = name->find(' ');
    brand = name->substr(0, blank);
    part = blank == std::string::npos ? "" : name->substr(blank + 1);
  }
  if (brand->empty() || part->empty()) throw Unusable{t, "no brand and part"};
  LabelStock s;
  s.name = StockName(*brand, *part);
  s.source = Line(fileName, t);
  if (const auto equiv = Attribute(t, "equiv")) {
    // The search covers what the catalog holds by now, under the same brand as this template and
    // spelled by StockName as the stored names are.
    const LabelStock* same = FindStock(catalog, StockName(*brand, *equiv));
    if (same == nullptr)
      throw Unusable{t, "equiv=\"" + equiv->substr(0, 40) + "\" is no earlier part"};
    // A copy, because AddStock may move the vector that same points into. Everything but name and
    // source is taken over, and this template's own size and label elements are not read.
    LabelStock copy = *same;
    copy.name = s.name;
    copy.source = s.source;
    AddStock(catalog, std::move(copy));
    return;
  }
  s.description =
      Description(Attribute(t, "_description").value_or(Attribute(t, "description").value_or("")));
  const std::string size = Attribute(t, "size").value_or("");
  if (const auto paper = sizes.find(size); paper != sizes.end()) {
    s.page = paper->second;
    // Drops the prefix so that US-Letter reads as the built-in rows spell it; other ids are shown
    // as they are.
    s.sheetName = size == "US-Letter" ? "Letter" : size == "US-Legal" ? "Legal" : size;
  } else if (size == "Other" || size == "other" || size == "roll") {
    s.page = {Length(t, "width", true), Length(t, "height", true)};
    s.sheetName = "Other";
  } else {
    throw Unusable{t, "size=\"" + size.substr(0, 40) + "\" is no paper size"};
  }
  if (!(s.page.widthInches > 0) || !(s.page.heightInches > 0))
    throw Unusable{t, "a page of no size"};
  const xmlNode* label = nullptr;
  // The first label element counts; a second one in the same template is not looked at.
  for (const xmlNode* child = t->children; child && !label; child = child->next) {
    if (Is(child, "Label-rectangle") || Is(child, "Label-round") || Is(child, "Label-ellipse") ||
        Is(child, "Label-cd"))
      label = child;
  }
  if (label == nullptr) throw Unusable{t, "no label"};
  ReadLabel(label, s);
  // A page of one label its own size is a roll, kept as the built-in rolls
  // are: the long side across, as the label reads.
  const StockGrid& g = s.grids.front();
  if (s.grids.size() == 1 && g.columns == 1 && g.rows == 1 &&
      std::abs(s.page.widthInches - s.labelWidth) <= RollMatch &&
      std::abs(s.page.heightInches - s.labelHeight) <= RollMatch) {
    s.kind = StockKind::Roll;
    s.sheetName.clear();
    // A page and label of 1.125 x 3.5 become 3.5 x 1.125, with page and grid rebuilt from the
    // swapped sides.
    if (s.labelWidth < s.labelHeight) std::swap(s.labelWidth, s.labelHeight);
    s.page = {s.labelWidth, s.labelHeight};
    // g refers into this vector, so it must not be read after the assignment.
    s.grids = {{1, 1, 0, 0, s.labelWidth, s.labelHeight}};
  } else {
    s.kind = StockKind::Sheet;
  }
  AddStock(catalog, std::move(s));
}

const xmlNode* Root(const xmlDoc* doc) { return xmlDocGetRootElement(const_cast<xmlDoc*>(doc)); }

}  // namespace

// A bare number is in points: 72, 1in, 25.4 mm and 6 pc all give 1 inch. Blanks around the text
// and before the unit are allowed, units are matched in lower case, and anything else after the
// number gives nullopt. Negative values pass here and are refused by Length.
std::optional<double> TemplateLength(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  double value = 0;
  const auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads inf and nan, which isfinite turns away.
  if (text.empty() || ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  std::string_view unit(at, static_cast<std::size_t>(text.data() + text.size() - at));
  while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
  struct Unit {
    std::string_view name;
    double inches;
  };
  static constexpr Unit Units[] = {{"", 1 / 72.0},   {"pt", 1 / 72.0},  {"in", 1},
                                   {"mm", 1 / 25.4}, {"cm", 10 / 25.4}, {"pc", 12 / 72.0}};
  for (const Unit& u : Units)
    if (unit == u.name) return value * u.inches;
  return std::nullopt;
}

PaperSizes BuiltInPaperSizes() {
  return {{"A4", {210 / 25.4, 297 / 25.4}},
          {"A5", {148 / 25.4, 210 / 25.4}},
          {"US-Letter", {8.5, 11}},
          {"US-Legal", {8.5, 14}}};
}

void ReadPaperSizes(std::string_view text, const std::string& fileName, PaperSizes& sizes,
                    std::vector<std::string>& warnings) {
  const Doc doc = Parse(text, fileName, warnings);
  if (!doc) return;
  // A document without a root element gives a null start, so the loop does not run.
  for (const xmlNode* p = Root(doc.get()) ? Root(doc.get())->children : nullptr; p; p = p->next) {
    if (!Is(p, "Paper-size")) continue;
    try {
      const auto id = Attribute(p, "id");
      if (!id || id->empty()) throw Unusable{p, "no id"};
      const PageSize size{Length(p, "width", true), Length(p, "height", true)};
      if (!(size.widthInches > 0) || !(size.heightInches > 0)) throw Unusable{p, "no size"};
      // emplace keeps an id that is already there, so the built-in sizes win when the map starts
      // from BuiltInPaperSizes.
      sizes.emplace(*id, size);
    } catch (const Unusable& u) {
      warnings.push_back(Shown(Line(fileName, u.node) + ": paper size left out: " + u.what));
    }
  }
}

void ReadTemplates(std::string_view text, const std::string& fileName, const PaperSizes& sizes,
                   StockCatalog& catalog) {
  const Doc doc = Parse(text, fileName, catalog.warnings);
  if (!doc) return;
  const xmlNode* root = Root(doc.get());
  if (root == nullptr) return;
  // A user's .template file may be a Template alone, without the list.
  const auto read = [&](const xmlNode* t) {
    try {
      ReadTemplate(t, fileName, sizes, catalog);
    } catch (const Unusable& u) {
      catalog.warnings.push_back(Shown(Line(fileName, u.node) + ": template left out: " + u.what));
    }
  };
  if (Is(root, "Template")) {
    read(root);
    return;
  }
  if (!Is(root, "Glabels-templates")) {
    catalog.warnings.push_back(Shown(Line(fileName, root) + ": not a template file: its root is " +
                                     std::string(Name(root).substr(0, 40))));
    return;
  }
  // Document order matters, as equiv finds only parts added before it.
  for (const xmlNode* t = root->children; t; t = t->next)
    if (Is(t, "Template")) read(t);
}

}  // namespace printing
