// Text from outside (a typed argument, a job's option, a file name) made safe
// to echo in a message: it cannot move the cursor, recolour the terminal or
// start a line of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace printing {

// `text` with every control character (C0, DEL and the C1 controls, whether
// as UTF-8 or as lone bytes), every byte that is not part of valid UTF-8, and
// the backslash itself written as \xHH (the backslash as \\), so that what
// is shown can be read back unambiguously. Printable UTF-8 stays as it is.
std::string EscapeControls(std::string_view text);

// Whether EscapeControls would escape anything in `text` but backslashes.
bool HoldsControls(std::string_view text);

// `text` as it is when it holds no control, else EscapeControls(text): for
// a message made of parts that may come from outside (a file name, a line
// of a file, an error that quotes them), which reads as written unless it
// would act on the reader. Parts already escaped are not escaped again.
std::string ShownText(std::string_view text);

// The most characters of one value a message shows.
inline constexpr std::size_t ShownValueCharacters = 64;

// A value as messages quote it: its first `characters` characters (code
// points of well-formed UTF-8, else bytes) escaped and between double
// quotes, a quote inside as \"; a value that was cut is followed by "..."
// after the closing quote.
std::string QuotedValue(std::string_view value, std::size_t characters = ShownValueCharacters);

}  // namespace printing
