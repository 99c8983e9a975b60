// The command line of tessivo-library.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "printing/library/library_guard.h"

namespace library_tool {

namespace exit_code {
// Done; done with something the user should know (a library with damaged
// pictures or files that disagree, a filled gap, a picture with no dots, or
// the help text could not be written); not done, nothing changed.
inline constexpr int Done = 0, Warnings = 1, Failed = 2;
}  // namespace exit_code

// Runs one command line (without the program name). Results go to `out`,
// messages to `err`. Writes to the library go through `fault`, a test's way
// to make them fail.
int RunLibrary(std::span<const std::string> args, std::ostream& out, std::ostream& err,
               const printing::EditFault& fault = {});

}  // namespace library_tool
