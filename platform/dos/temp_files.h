// Temporary files of replacements being written, so that a signal that ends
// the program does not leave them behind (the old files are never touched).
#pragma once

#include <string_view>

namespace platform {

void RegisterTempFile(std::string_view path);
void ForgetTempFile(std::string_view path);
// Async-signal-safe: unlinks every registered file.
void RemoveTempFilesNow();

}  // namespace platform
