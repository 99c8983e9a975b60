/*
 * Builds a stock catalog from template files on disk and answers lookups by name. TemplateFolders
 * fixes the order of the folders; LoadStockCatalog starts from the built-in rows and goes through
 * the folders twice, first for paper sizes and then for templates. LookUpStock tries the built-in
 * rows alone and loads the folders only when that finds nothing. A file that cannot be read
 * becomes a warning in the catalog, and loading goes on.
 */
#include "printing/labels/template_folders.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "printing/labels/stock_templates.h"

namespace printing {
namespace {

namespace fs = std::filesystem;

// More files than any template folder holds: a folder of anything else is
// not read for ever.
constexpr std::size_t MaxFiles = 2000;
constexpr std::uintmax_t MaxFileBytes = 16u << 20;

// paper-sizes.xml passes neither test, so the template pass does not pick it up.
bool TemplateFile(const fs::path& p, bool system) {
  const std::string name = p.filename().string();
  if (name.ends_with("-templates.xml")) return true;
  return !system && name.ends_with(".template");
}

std::optional<std::string> ReadText(const fs::path& p) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(p, ec);
  // A file over 16 MiB (16 * 1048576 = 16777216 bytes) counts as unreadable, which
  // LoadStockCatalog turns into a warning.
  if (ec || size > MaxFileBytes) return std::nullopt;
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return text;
}

// The template files of a folder, in name order so every run reads alike.
std::vector<fs::path> FilesOf(const TemplateFolder& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  // A missing folder sets `ec` at once and gives an empty list. The type check has its own error
  // code, so one broken entry is skipped without ending the walk.
  for (fs::directory_iterator it(folder.path, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError) || !TemplateFile(it->path(), folder.system)) continue;
    files.push_back(it->path());
    if (files.size() >= MaxFiles) break;
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

std::vector<TemplateFolder> TemplateFolders(const std::string& given, const std::string& variable,
                                            const std::string& home, const fs::path& system) {
  std::vector<TemplateFolder> folders;
  // `given` replaces the variable: with both set, only `given` is listed.
  if (!given.empty()) {
    folders.push_back({given, false});
  } else if (!variable.empty()) {
    folders.push_back({variable, false});
  }
  if (!home.empty()) {
    folders.push_back({fs::path(home) / ".config/libglabels/templates", false});
    folders.push_back({fs::path(home) / ".glabels", false});
  }
  if (!system.empty()) folders.push_back({system, true});
  return folders;
}

StockCatalog LoadStockCatalog(const std::vector<TemplateFolder>& folders) {
  StockCatalog catalog = BuiltInCatalog();
  PaperSizes sizes = BuiltInPaperSizes();
  // Paper sizes first, from every folder that has them: a user's template
  // may name a size only the system's list holds.
  for (const TemplateFolder& folder : folders) {
    const fs::path paper = folder.path / "paper-sizes.xml";
    std::error_code ec;
    // A folder without this file is passed over silently; a file that exists but gives no text is
    // warned of.
    if (!fs::is_regular_file(paper, ec)) continue;
    if (const auto text = ReadText(paper)) {
      ReadPaperSizes(*text, paper.string(), sizes, catalog.warnings);
    } else {
      catalog.warnings.push_back(paper.string() + ": cannot be read");
    }
  }
  for (const TemplateFolder& folder : folders) {
    for (const fs::path& file : FilesOf(folder)) {
      if (const auto text = ReadText(file)) {
        ReadTemplates(*text, file.string(), sizes, catalog);
      } else {
        catalog.warnings.push_back(file.string() + ": cannot be read");
      }
    }
  }
  return catalog;
}

StockCatalog LoadStockCatalog(const std::string& given) {
  const char* variable = std::getenv("TESSIVO_TEMPLATES");
  const char* home = std::getenv("HOME");
  // getenv gives null for an unset variable, and a std::string cannot be made from null; as an
  // empty string it adds no folder.
  return LoadStockCatalog(TemplateFolders(given, variable ? variable : "", home ? home : ""));
}

FoundStock LookUpStock(std::string_view name, const std::string& given) {
  FoundStock found;
  if (const LabelStock* stock = FindStock(name)) {
    found.layout = LayoutForStock(*stock);
    return found;
  }
  StockCatalog catalog = LoadStockCatalog(given);
  if (const LabelStock* stock = FindStock(catalog, name))
    found.layout = LayoutForStock(*stock);
  else
    found.nearest = NearestStockNames(catalog, name);
  // Moved out only after the catalog's last use, and passed on whether or not the name was found.
  found.warnings = std::move(catalog.warnings);
  return found;
}

std::string JoinedNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& n : names) joined += (joined.empty() ? "" : ", ") + n;
  return joined;
}

}  // namespace printing
