// The command line of tessivo-preview.
#pragma once

#include <ostream>
#include <span>
#include <string>

namespace preview {

namespace exit_code {
inline constexpr int Clean = 0, Warnings = 1, Unusable = 2;
}

// Runs one command line (without the program name); messages for the user
// go to `err`, the usage text to `out`.
int RunPreview(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace preview
