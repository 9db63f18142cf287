#include "core/file_replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <utility>

#include "core/errno_text.h"
#include "core/fd_write.h"
#include "core/temp_files.h"
#include "core/unique_fd.h"

namespace trainradio {

namespace {

mode_t DefaultFileMode() {
  // umask() cannot be read without setting it, which would race other threads.
  mode_t mask = 022;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) {
      mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
      break;
    }
  }
  return static_cast<mode_t>(0666 & ~mask);
}

std::mutex& SeamsMutex() {
  static std::mutex mutex;
  return mutex;
}

FileReplaceSeams& Seams() {
  static FileReplaceSeams seams;
  return seams;
}

// Gives the unnamed file `fd` the name `name`; false when this system cannot.
bool LinkUnnamed(int fd, const std::string& name) {
  if (linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  // Without the capability AT_EMPTY_PATH needs, the descriptor's /proc entry does.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// A write that wrote nothing sets no errno.
int LastError() { return errno != 0 ? errno : EIO; }

// Opens the new file: unnamed where the file system allows it, else under a
// fresh temporary name (`named` tells which), locked for as long as it is open.
UniqueFd OpenNewFile(const std::string& dir, const std::string& base, mode_t mode, bool& named,
                     std::string& temp, int& error) {
  const std::string prefix = dir == "/" ? "/" : dir + "/";
  temp = prefix + NewTempName(base);
  int raw = -1;
  if (!named) {
    raw = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    const int err = errno;
    // File systems without unnamed files refuse in one of these ways.
    if (raw < 0 && err != EOPNOTSUPP && err != EISDIR && err != EINVAL && err != ENOENT) {
      error = err;
      return UniqueFd();
    }
    named = raw < 0;
  }
  // A name taken by another writer (never ours) is passed over for a new one.
  for (int tries = 0; named && raw < 0 && tries < 8; ++tries) {
    if (tries > 0) temp = prefix + NewTempName(base);
    raw = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (raw < 0 && errno != EEXIST) break;
  }
  if (raw < 0) {
    error = errno;
    return UniqueFd();
  }
  // Tells a later save that this file is being written; a file system
  // without locks leaves that to the name.
  flock(raw, LOCK_EX | LOCK_NB);
  return UniqueFd(raw);
}

}  // namespace

// The new file is unnamed while it is written, so that a replace cut short
// leaves nothing; it gets a temporary name (see core/temp_files.h) only for
// the rename (or, where the file system has no unnamed files, from the
// start). Every replace first removes what replaces cut short left in the
// folder, and only that: a file another writer is busy with stays.
int ReplaceFileAtomically(const std::string& path, std::string_view content, const struct stat* existing,
                          std::optional<unsigned> exactMode) {
  FileReplaceSeams seams;
  {
    std::lock_guard lock(SeamsMutex());
    seams = Seams();
  }
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const mode_t mode = exactMode ? static_cast<mode_t>(*exactMode)
                               : existing ? (existing->st_mode & 07777) : DefaultFileMode();

  RemoveAbandonedTempFiles(dir);
  bool named = seams.namedFileOnly;
  std::string temp;
  int openError = 0;
  UniqueFd fd = OpenNewFile(dir, base, mode, named, temp, openError);
  if (fd.get() < 0) return openError;

  bool linked = named;
  auto fail = [&](int err) {
    if (linked) unlink(temp.c_str());
    return err;
  };
  if (fchmod(fd.get(), mode) != 0) return fail(errno);
  if (!exactMode && existing && (existing->st_uid != geteuid() || existing->st_gid != getegid())) {
    // Only a privileged user may give the file away; any member may keep its
    // group, which keeps a file shared through its group writable for all.
    if (fchown(fd.get(), existing->st_uid, existing->st_gid) != 0 &&
        fchown(fd.get(), static_cast<uid_t>(-1), existing->st_gid) != 0) {
      // The writer's group stays.
    }
  }
  errno = 0;
  if (!WriteWhole(fd.get(), content)) return fail(LastError());
  if (fsync(fd.get()) != 0) return fail(errno);
  if (seams.beforeReplace) {
    if (const int err = seams.beforeReplace(); err != 0) return fail(err);
  }
  if (!linked) {
    if (!LinkUnnamed(fd.get(), temp)) return fail(errno);
    linked = true;
  }
  if (seams.named) {
    if (const int err = seams.named(); err != 0) return fail(err);
  }
  if (close(fd.Release()) != 0) return fail(errno);
  if (rename(temp.c_str(), path.c_str()) != 0) return fail(errno);

  UniqueFd dirFd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() >= 0) fsync(dirFd.get());
  return 0;
}

int ReplaceFileAtomically(const std::string& path, std::string_view content) {
  const std::string target = WriteTarget(path);
  struct stat existing {};
  const bool found = stat(target.c_str(), &existing) == 0;
  if (found && !S_ISREG(existing.st_mode) && !S_ISDIR(existing.st_mode)) return kNotARegularFile;
  const bool exists = found && S_ISREG(existing.st_mode);
  if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  return ReplaceFileAtomically(target, content, exists ? &existing : nullptr);
}

std::string WriteTarget(const std::string& path) {
  // Link by link, so that a link whose file is missing (a share not mounted)
  // names that file rather than being replaced by a file of its own.
  std::string target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = readlink(target.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) break;
    link.resize(static_cast<std::size_t>(n));
    const std::size_t slash = target.rfind('/');
    target = link.front() == '/' || slash == std::string::npos ? link : target.substr(0, slash + 1) + link;
  }
  return target;
}

void SetFileReplaceSeamsForTest(FileReplaceSeams seams) {
  std::lock_guard lock(SeamsMutex());
  Seams() = std::move(seams);
}

}  // namespace trainradio
