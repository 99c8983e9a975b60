// Host files as this tool reads them: whole, and named as DOS names them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace printing {

std::string LowerAscii(std::string s);

// The whole file; nothing if it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path);

// Finds `name` in `directory` as DOS does: without regard to case, the exact
// spelling first.
std::optional<std::filesystem::path> FindIgnoringCase(const std::filesystem::path& directory,
                                                      const std::string& name);

}  // namespace printing
