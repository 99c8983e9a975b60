/*
 * Loads whole files into memory and finds a file whose name may differ in case, giving an empty
 * optional when there is no result.
 */
#include "printing/host/host_files.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace printing {

namespace fs = std::filesystem;

std::string LowerAscii(std::string s) {
  for (char& c : s) {
    // Bytes outside A to Z stay as they are, so accented letters must match exactly.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const fs::path& path) {
  std::error_code ec;
  // Linux lets a directory be opened for reading and fails only at the read, so it is refused
  // first.
  if (fs::is_directory(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::optional<fs::path> FindIgnoringCase(const fs::path& directory, const std::string& name) {
  std::error_code ec;
  const fs::path exact = directory / name;
  if (fs::is_regular_file(exact, ec)) return exact;
  const std::string wanted = LowerAscii(name);
  std::optional<fs::path> found;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    // An entry that cannot be examined is skipped; the increment sets ec anew, so the search goes
    // on.
    if (LowerAscii(it->path().filename().string()) != wanted || !it->is_regular_file(ec)) continue;
    // Several spellings: the first by name, whatever order the directory lists them in.
    if (!found || it->path() < *found) found = it->path();
  }
  return found;
}

}  // namespace printing
