// The contact sheet of a picture library: every picture in a grid, each with
// the number a user types into the form and the name the index gives it.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "printing/library/picture_library.h"
#include "printing/pages/page_output.h"

namespace preview {

inline constexpr int SheetColumns = 8;
inline constexpr double SheetCellWidth = 1.0;
inline constexpr double CellHeight = 1.15;
inline constexpr double SheetMargin = 0.25;
inline constexpr double TitleHeight = 0.4;
inline constexpr double PictureTopInCell = 0.2;  // the number stands above

// One cell of the grid, in inches from the top left of the sheet.
struct SheetCell {
  double x = 0;
  double y = 0;
  std::string numberText;  // above the picture
  std::string nameText;    // below it, as the draft font can print it
  std::string markText;    // across the picture when it is not a good one
  const printing::Picture* picture = nullptr;
};

struct SheetPlan {
  printing::PageSize page;
  std::string title;
  std::vector<SheetCell> cells;  // in picture order, row by row
};

// The name as the sheet prints it: trailing blanks and NULs dropped, bytes
// the draft font has no drawing for shown as '?'.
std::string PrintableName(const std::string& name);

SheetPlan PlanSheet(const printing::Library& library);
void DrawSheet(cairo_t* cr, const SheetPlan& plan);

}  // namespace preview
