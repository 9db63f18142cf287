#pragma once
// Replacing a whole file so that readers and a crash see either the old file
// or the new one, never a part of either.

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace trainradio {

// Writes `content` to a new file beside `path`, flushes it and renames it over
// `path`. Returns 0, or the errno of the step that failed; a failed replace
// leaves the old file as it was and nothing beside it, and one cut short by a
// kill leaves at most a temporary file that the next replace in that folder
// removes (see core/temp_files.h). `existing` gives the
// mode and owner to keep, unless `exactMode` is given: then the new file gets
// that mode and belongs to the writer. A new file's mode follows the umask.
int ReplaceFileAtomically(const std::string& path, std::string_view content, const struct stat* existing,
                          std::optional<unsigned> exactMode = std::nullopt);
// The same for a file saved by name: a symbolic link is followed, so that the
// file it names is replaced and the link stays; an existing file keeps its mode
// and owner, and one the writer may not write is refused (EACCES), as writing
// it in place would be; a device, FIFO or socket is never replaced
// (kNotARegularFile).
int ReplaceFileAtomically(const std::string& path, std::string_view content);

// The file that writing to `path` changes: the one a symbolic link names, or
// `path` itself.
std::string WriteTarget(const std::string& path);

// Seams of the replacement, for tests only; process-wide.
struct FileReplaceSeams {
  // Write the new file under its fixed name, as on a file system without
  // unnamed files.
  bool namedFileOnly = false;
  // Called when the new file is complete and about to replace the old one; a
  // nonzero errno makes the replace fail there.
  std::function<int()> beforeReplace;
  // Called once the complete new file has its temporary name, just before the
  // rename; a nonzero errno makes the replace fail there.
  std::function<int()> named;
};
void SetFileReplaceSeamsForTest(FileReplaceSeams seams);

}  // namespace trainradio
