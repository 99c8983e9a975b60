// A fresh directory under the system's temporary directory, removed with
// everything in it when the helper goes out of scope.
#pragma once

#include <string>
#include <string_view>

namespace testing_support {

class TempDir {
 public:
  TempDir();
  // Under `base` instead of $TMPDIR.
  explicit TempDir(const std::string& base);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + relative
  std::string operator/(std::string_view relative) const;

  // Small helpers for fixtures; a failure throws.
  void WriteFile(std::string_view relative, std::string_view content) const;
  std::string ReadFile(std::string_view relative) const;
  void MakeDir(std::string_view relative) const;

 private:
  std::string path_;
};

}  // namespace testing_support
