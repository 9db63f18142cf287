/*
 * Creates a directory path one component at a time, passing over components that already exist,
 * then checks that the whole path is a directory.
 */
#include "core/directories.h"

#include <sys/stat.h>

#include <cerrno>

#include "core/errno_text.h"

namespace trainradio {

ProfileResult MakeDirectories(const std::string& path) {
  std::string partial;
  std::size_t pos = 0;
  // For "/a/b" the prefixes are "", "/a" and "/a/b"; the empty first one is skipped.
  while (pos <= path.size()) {
    const std::size_t next = path.find('/', pos);
    const std::size_t end = next == std::string::npos ? path.size() : next;
    partial = path.substr(0, end);
    if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      const int error = errno;
      return {error == EACCES || error == EPERM ? ProfileError::kNoPermission : ProfileError::kIoError,
              "无法创建目录 " + partial + "：" + ErrnoText(error)};
    }
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return {ProfileError::kNotAFile, path + " 不是目录"};
  }
  return {};
}

}  // namespace trainradio
