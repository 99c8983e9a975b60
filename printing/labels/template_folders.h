// Where gLabels' template database and a user's own templates are, and
// the stock catalog read from them at run time.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printing/labels/label_stocks.h"

namespace printing {

// Debian's glabels-data.
inline constexpr const char* SystemTemplateFolder = "/usr/share/libglabels-3.0/templates";

struct TemplateFolder {
  std::filesystem::path path;
  bool system = false;  // holds *-templates.xml and paper-sizes.xml; else *.template too
};

// The folders, the first one's templates winning over later ones' of the
// same name: `given` (--templates DIR) or else TESSIVO_TEMPLATES, the
// user's ~/.config/libglabels/templates and ~/.glabels (from `home`), and
// the system folder. Empty arguments are left out.
std::vector<TemplateFolder> TemplateFolders(
    const std::string& given, const std::string& variable, const std::string& home,
    const std::filesystem::path& system = SystemTemplateFolder);

// The built-in rows, then every template of the folders that exist. Its
// warnings name files that cannot be read and the line of what is wrong.
StockCatalog LoadStockCatalog(const std::vector<TemplateFolder>& folders);

// As a program starts it: TemplateFolders from the environment (HOME,
// TESSIVO_TEMPLATES) and `given`.
StockCatalog LoadStockCatalog(const std::string& given = "");

// A stock by name as a program looks it up: a built-in row, else a template
// of the folders of LoadStockCatalog(given), which is read only then. For a
// name neither knows, `layout` is empty and `nearest` names the closest.
struct FoundStock {
  std::optional<LabelLayout> layout;
  std::vector<std::string> warnings;  // of the template files, when they were read
  std::vector<std::string> nearest;
};
FoundStock LookUpStock(std::string_view name, const std::string& given = "");

// "a, b, c": the nearest names as messages list them.
std::string JoinedNames(const std::vector<std::string>& names);

}  // namespace printing
