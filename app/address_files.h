// Address files (.add): the three address lines in one 93-byte record.
#pragma once

#include <string>
#include <string_view>

#include "app/label_state.h"

namespace app {

// Asks for a name (eight characters, ".ADD" shown after them) and writes
// the current address lines to NAME.add. An empty name saves nothing.
void SaveAddress();

// F6: picks an .add file and takes its three lines into the label, or
// leaves the lines as they were and says why.
void LoadAddress();

}  // namespace app
