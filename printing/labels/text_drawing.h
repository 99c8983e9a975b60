// How the printed characters of a label are drawn: on which of the
// printer's character tables (Charset, draft_font.h) and in which style,
// with the names the programs' options give them. No drawing library here:
// a program that only reads the options need not load one.
#pragma once

#include <string_view>

#include "printing/stream/draft_font.h"

namespace printing {

// In the draft font, dot for dot as the printer strikes them, or in an
// outline font (fontconfig's monospace), each line in the box its draft
// text fills.
enum class TextStyle { Draft, Outline };

// "cp437", "epson"; "draft", "outline": in any case. False for any other.
bool ParseCharset(std::string_view name, Charset& charset);
bool ParseTextStyle(std::string_view name, TextStyle& style);

}  // namespace printing
