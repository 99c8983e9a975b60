// Text from outside (a typed argument, a job's option, a file name) made safe
// to echo in a message: it cannot move the cursor, recolour the terminal or
// start a line of its own.
#pragma once

#include <string>
#include <string_view>

namespace printing {

// `text` with every control character (C0, DEL and the C1 controls, whether
// as UTF-8 or as lone bytes), every byte that is not part of valid UTF-8, and
// the backslash itself written as \xHH (the backslash as \\), so that what
// is shown can be read back unambiguously. Printable UTF-8 stays as it is.
std::string EscapeControls(std::string_view text);

}  // namespace printing
