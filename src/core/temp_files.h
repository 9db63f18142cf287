#pragma once
// The temporary files of whole-file saves, and the removal of those a save
// cut short left behind.
//
// A save writes its new file unnamed where the file system allows it; the
// name exists only for the moment of the rename, or for the whole write where
// unnamed files are not to be had. That name tells who is writing:
//
//   .NAME.trainradio-tmp.HOST.PID.XXXXXX
//
// so that no two writers ever share one, and a later save can tell a file
// whose writer has gone from one that is being written. The writer also holds
// a lock on the file while it writes.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trainradio {

// A temporary file that nothing has changed for this long is abandoned,
// whoever wrote it: a whole save takes milliseconds.
inline constexpr std::chrono::seconds kAbandonedAfter{10 * 60};

// The writer a temporary name of ours names.
struct TempWriter {
  std::string host;  // this machine's name as the name holds it
  pid_t pid = 0;
};

// A new temporary name for a file named `base`, unique to this process and
// call; `base` is shortened where the whole would be too long for a name.
std::string NewTempName(std::string_view base);

// This machine as temporary names hold it.
std::string TempHostTag();

// The writer `name` names when it is a temporary name of ours; nullopt for any
// other name, also for the ownerless name older versions used
// (".NAME.trainradio-tmp").
std::optional<TempWriter> TempNameWriter(std::string_view name);

// True for a temporary name of ours, with or without its writer.
bool IsTempName(std::string_view name);

// Removes `directory`/`name` when nobody can be writing it: a regular file
// whose lock nobody holds, and whose writer (`writer`) was a process of this
// machine that has ended, or which has not changed for kAbandonedAfter. True
// when it was removed.
bool RemoveIfAbandoned(const std::string& directory, const std::string& name,
                       const std::optional<TempWriter>& writer);

// Removes every temporary file of ours in `directory` that RemoveIfAbandoned
// would; the names removed.
std::vector<std::string> RemoveAbandonedTempFiles(const std::string& directory);

}  // namespace trainradio
