#include "core/ini_file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "core/errno_text.h"
#include "core/file_replace.h"
#include "core/unique_fd.h"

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

ProfileResult LoadFile(const std::string& path, FileBuffer& content, struct stat* info,
                       std::string_view verb) {
  auto failure = [&](int err) { return Failure(ErrnoError(err), verb, path, ErrnoText(err)); };
  content = FileBuffer();
  // Non-blocking so that a FIFO in the way cannot hang the caller.
  UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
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

ProfileResult ReplaceFile(const std::string& path, std::string_view content,
                          const struct stat* existing, std::optional<unsigned> exactMode) {
  const int err = ReplaceFileAtomically(path, content, existing, exactMode);
  return err != 0 ? WriteFailure(path, err) : ProfileResult{};
}

}  // namespace ini_detail

}  // namespace trainradio
