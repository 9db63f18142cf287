#include "core/ini_file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <utility>

#include "core/errno_text.h"

namespace trainradio {
namespace ini_detail {

ProfileError ErrnoError(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
      return ProfileError::kNoPermission;
    case ENOENT:
      return ProfileError::kNotFound;
    case ENOTDIR:
    case EISDIR:
      return ProfileError::kNotAFile;
    default:
      return ProfileError::kIoError;
  }
}

ProfileResult Failure(ProfileError error, std::string_view verb, const std::string& path,
                      std::string_view reason) {
  ProfileResult r;
  r.error = error;
  r.message = std::string(verb) + " " + path + ": " + std::string(reason);
  return r;
}


ProfileResult WriteFailure(const std::string& path, int err) {
  return Failure(ErrnoError(err), kWriteVerb, path, ErrnoText(err));
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

ProfileResult LoadFile(const std::string& path, FileBuffer& content, struct stat* info,
                       std::string_view verb) {
  auto failure = [&](int err) { return Failure(ErrnoError(err), verb, path, ErrnoText(err)); };
  content = FileBuffer();
  // Non-blocking so that a FIFO in the way cannot hang the caller.
  FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    const int err = errno;
    if (err == ENOENT) return Failure(ProfileError::kNotFound, verb, path, "文件不存在");
    return failure(err);
  }
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return failure(errno);
  if (!S_ISREG(st.st_mode)) {
    return Failure(ProfileError::kNotAFile, verb, path,
                   S_ISDIR(st.st_mode) ? "这是一个目录" : "不是普通文件");
  }
  if (static_cast<std::uint64_t>(st.st_size) > kMaxFileSize) {
    return Failure(ProfileError::kIoError, verb, path, "文件过大");
  }
  if (info) *info = st;
  // Straight into room for the size fstat gave and the read that finds the
  // end, nothing cleared first; a file that grows meanwhile is read on.
  content = FileBuffer(static_cast<std::size_t>(st.st_size) + 1);
  for (;;) {
    if (content.size() == content.capacity()) content.Reserve(std::min(2 * content.capacity(), kMaxFileSize + 1));
    const ssize_t n = read(fd.get(), content.data() + content.size(), content.capacity() - content.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      content = FileBuffer();
      return failure(err);
    }
    if (n == 0) break;
    content.SetSize(content.size() + static_cast<std::size_t>(n));
    if (content.size() > kMaxFileSize) {
      content = FileBuffer();
      return Failure(ProfileError::kIoError, verb, path, "文件过大");
    }
  }
  return {};
}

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

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::mutex& SeamsMutex() {
  static std::mutex mutex;
  return mutex;
}

IniReplaceSeams& Seams() {
  static IniReplaceSeams seams;
  return seams;
}

// Gives the unnamed file `fd` the name `name`; false when this system cannot.
bool LinkUnnamed(int fd, const std::string& name) {
  if (linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  // Without the capability AT_EMPTY_PATH needs, the descriptor's /proc entry does.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Writes `content` to a new file beside `path` and renames it over `path`, so
// that readers and crashes see either the old or the new file. The new file is
// unnamed while it is written, so that a save cut short leaves nothing; it is
// named ".NAME.trainradio-tmp" only for the rename (or, where the file system
// has no unnamed files, from the start), and a save removes a leftover of
// that name first.
ProfileResult ReplaceFile(const std::string& path, std::string_view content,
                          const struct stat* existing, std::optional<unsigned> exactMode) {
  IniReplaceSeams seams;
  {
    std::lock_guard lock(SeamsMutex());
    seams = Seams();
  }
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string temp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
                           "." + base + ".trainradio-tmp";
  const mode_t mode = exactMode ? static_cast<mode_t>(*exactMode)
                               : existing ? (existing->st_mode & 07777) : DefaultFileMode();

  if (unlink(temp.c_str()) != 0 && errno != ENOENT) return WriteFailure(path, errno);
  bool named = seams.namedFileOnly;
  int raw = -1;
  if (!named) {
    raw = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (raw < 0) {
      const int err = errno;
      // File systems without unnamed files refuse in one of these ways.
      if (err != EOPNOTSUPP && err != EISDIR && err != EINVAL && err != ENOENT) {
        return WriteFailure(path, err);
      }
      named = true;
    }
  }
  if (named) raw = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  FileDescriptor fd(raw);
  if (fd.get() < 0) return WriteFailure(path, errno);

  bool linked = named;
  auto fail = [&](int err) {
    if (linked) unlink(temp.c_str());
    return WriteFailure(path, err);
  };
  if (fchmod(fd.get(), mode) != 0) return fail(errno);
  if (!exactMode && existing && (existing->st_uid != geteuid() || existing->st_gid != getegid())) {
    if (fchown(fd.get(), existing->st_uid, existing->st_gid) != 0) {
      // Only a privileged user may give the file away; the new owner stays.
    }
  }
  if (!WriteAll(fd.get(), content)) return fail(errno);
  if (fsync(fd.get()) != 0) return fail(errno);
  if (seams.beforeReplace) {
    if (const int err = seams.beforeReplace(); err != 0) return fail(err);
  }
  if (!linked) {
    if (!LinkUnnamed(fd.get(), temp)) return fail(errno);
    linked = true;
  }
  if (close(fd.Release()) != 0) return fail(errno);
  if (rename(temp.c_str(), path.c_str()) != 0) return fail(errno);

  FileDescriptor dirFd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() >= 0) fsync(dirFd.get());
  return {};
}

}  // namespace ini_detail

void SetIniReplaceSeamsForTest(IniReplaceSeams seams) {
  std::lock_guard lock(ini_detail::SeamsMutex());
  ini_detail::Seams() = std::move(seams);
}

}  // namespace trainradio
