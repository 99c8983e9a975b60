// --preview is drawn by a program of its own, tessivo-merge-preview: the
// same merge built with the drawing code, and with it cairo, X11 and their
// libraries, which a job for a printer or a file never loads.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace merge {

// Whether the command line asks for a preview (and is otherwise one to run).
bool WantsPreview(const std::vector<std::string>& args);

// Runs the drawing program in place of this one with the same arguments:
// beside this program in the build, or in the install's libexec folder.
// Returns only when it cannot be run, with the exit code after saying why.
int RunDrawingProgram(char** argv, std::ostream& err);

}  // namespace merge
