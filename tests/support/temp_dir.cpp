/*
 * Makes a uniquely named directory with mkdtemp and resolves the helpers' relative paths against
 * it. The destructor first restores the owner's rights on subdirectories, then deletes the tree.
 */
#include "temp_dir.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace testing_support {

namespace {

std::string SystemTempBase() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return base && *base ? base : "/tmp";
}

}  // namespace

TempDir::TempDir() : TempDir(SystemTempBase()) {}

TempDir::TempDir(const std::string& base) {
  std::string templ = base + "/tessivo-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's in place, hence the writable, NUL-terminated copy.
  std::vector<char> buffer(templ.begin(), templ.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  // Errors go to ec because a destructor must not throw.
  std::error_code ec;
  // Entries a test made read-only must not keep the tree alive.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Both is_directory and permissions follow links, so without the symlink test a directory
    // outside the tree could be changed.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::operator/(std::string_view relative) const {
  return path_ + "/" + std::string(relative);
}

void TempDir::WriteFile(std::string_view relative, std::string_view content) const {
  // Parent directories are not made here; if one is missing, the open fails and the check below
  // throws.
  std::ofstream out(*this / relative, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + (*this / relative));
}

std::string TempDir::ReadFile(std::string_view relative) const {
  std::ifstream in(*this / relative, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + (*this / relative));
  // An empty file sets failbit on text, but str() still gives an empty string.
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void TempDir::MakeDir(std::string_view relative) const {
  std::filesystem::create_directories(*this / relative);
}

}  // namespace testing_support
