// tessivo-merge: a label for every address of a list, as one print job.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace merge {

// Runs one command line (without the program name). Messages go to `err`,
// the help and version texts to `out`; `terminal`: `err` is a terminal, so
// a progress line is shown there. Returns the exit code.
int RunMerge(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             bool terminal);

}  // namespace merge
