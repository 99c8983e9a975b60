// A file replaced by writing its new content beside it and renaming that
// over it: a reader sees the old content or the new, never a part, and a
// failure before the rename leaves the old file as it was.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace printing {

// The file a replacement of `path` must rename over: the file a link leads
// to (so the link stays), else `path` itself.
std::string ReplacementTarget(const std::string& path);
// The mode a replacement of `path` gets: the old file's, or what a new file
// gets under the umask.
mode_t ReplacementMode(const std::string& path);

// Makes an empty temporary file in the folder of `target`, named `prefix`
// and six random characters, open for writing (close-on-exec) with `mode`.
// Returns its descriptor and sets `tempPath`, or -1 with errno set.
int CreateTemporaryBeside(const std::string& target, std::string_view prefix, mode_t mode,
                          std::string& tempPath);
// Flushes the temporary to the disk and closes it (closed in any case):
// 0 or the errno.
int SyncAndClose(int fd);
// Renames the temporary over `target` and flushes the folder, so that the
// rename lasts: 0 or the errno (the temporary is left for the caller).
int RenameInto(const std::string& tempPath, const std::string& target);

}  // namespace printing
