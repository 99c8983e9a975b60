// The command line of tessivo-preview.
#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string>

namespace preview {

namespace exit_code {
inline constexpr int Clean = 0, Warnings = 1, Unusable = 2;
// The drawing needs more memory than the program may have.
inline constexpr int NoMemory = 3;
// The text of --help, --version or --list-stocks could not be written, as
// tessivo's own --help and --version exit.
inline constexpr int NotWritten = 1;
}  // namespace exit_code

// Runs one command line (without the program name): a print file named "-"
// is read from `in`, an output "-" and the texts of --help, --version and
// --list-stocks go to `out`, messages for the user to `err`.
int RunPreview(std::span<const std::string> args, std::istream& in, std::ostream& out,
               std::ostream& err);
// The same with nothing on standard input.
int RunPreview(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace preview
