// Text from outside (job options, titles, file contents, arguments) made
// safe to show on one line of a terminal or a log: nothing in it can end the
// line, move the cursor, change colours or be read as a message of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace printing {

// `text` with every printable character kept (ASCII and well-formed UTF-8)
// and every other byte escaped: \n \r \t \e and \\ as written in C, any other
// control, C1 control, bidirectional or line-separator code point and any
// byte of malformed UTF-8 as \xHH for each of its bytes. The result holds no
// byte below 0x20 and no DEL.
std::string EscapedText(std::string_view text);

// Whether `text` holds anything EscapedText would escape other than a
// backslash: a control, a code point that is not shown, malformed UTF-8.
bool HoldsUnshownText(std::string_view text);

// `text` as it is when it holds nothing unshown, else EscapedText(text):
// for a message made of parts that may come from outside (a file name, a
// line of a file), which reads as written unless it would act on the reader.
std::string ShownText(std::string_view text);

// The most characters of one value a message shows.
inline constexpr std::size_t ShownValueCharacters = 64;

// A value as messages quote it: "escaped", its first `characters`
// characters (code points of well-formed UTF-8, else bytes) between double
// quotes, a quote or backslash inside escaped; a value that was cut is
// followed by "..." after the closing quote.
std::string QuotedValue(std::string_view value, std::size_t characters = ShownValueCharacters);

}  // namespace printing
