// Raw terminal bytes in a readable form for failure messages: ESC as
// "<ESC>", other control and 8-bit bytes as "<hh>".
#pragma once

#include <string>
#include <string_view>

namespace testsupport {

std::string PrintableBytes(std::string_view bytes);

}  // namespace testsupport
