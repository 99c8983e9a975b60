// Files replaced so that a reader sees either the old or the new content,
// never a part of it, and a failure leaves every file as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace printing {

enum class WriteStep { Create, Write, Sync, Rename };

// The seam through which a test makes one step fail: the errno that step
// is to fail with for that file, or 0 to let it run.
using WriteFault = std::function<int(WriteStep, const std::filesystem::path&)>;

struct FileContent {
  std::filesystem::path path;
  std::vector<std::uint8_t> bytes;
  // What the file holds now, to put back if a later file fails; nothing
  // when the file does not exist yet.
  std::optional<std::vector<std::uint8_t>> before;
};

// Writes each file to a temporary file beside it and flushes it to the disk;
// only when all are written are they renamed over the files, in the order
// given. On a failure temporaries are removed and files already renamed are
// put back; `error` says which file failed and why.
bool ReplaceFiles(std::span<const FileContent> files, std::string& error,
                  const WriteFault& fault = {});

}  // namespace printing
