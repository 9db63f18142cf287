#include "sim/device_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace trainradio::sim {

std::string CheckDeviceLink(const std::string& link) {
  struct stat st {};
  if (::lstat(link.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return "cannot examine " + link + ": " + std::strerror(errno);
  }
  if (!S_ISLNK(st.st_mode)) return link + " exists and is not a symbolic link; not replacing it";
  return {};
}

std::string CreateDeviceLink(const std::string& link, const std::string& target) {
  if (std::string why = CheckDeviceLink(link); !why.empty()) return why;
  if (::symlink(target.c_str(), link.c_str()) == 0) return {};
  if (errno != EEXIST) return "cannot create link " + link + ": " + std::strerror(errno);
  // An old link is in the way: make the new one beside it and rename it over,
  // so that a reader of `link` never finds it missing. symlink() refuses to
  // overwrite, so no foreign file is ever lost to the temporary name.
  const std::string temp = link + ".tmp-" + std::to_string(::getpid());
  if (::symlink(target.c_str(), temp.c_str()) != 0) {
    return "cannot create link " + temp + ": " + std::strerror(errno);
  }
  if (std::string why = CheckDeviceLink(link); !why.empty()) {
    ::unlink(temp.c_str());
    return why;
  }
  if (::rename(temp.c_str(), link.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    ::unlink(temp.c_str());
    return "cannot create link " + link + ": " + why;
  }
  return {};
}

bool RemoveDeviceLink(const std::string& link, const std::string& target) {
  char buffer[4096];
  const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
  if (n < 0 || std::string(buffer, static_cast<std::size_t>(n)) != target) return false;
  return ::unlink(link.c_str()) == 0;
}

}  // namespace trainradio::sim
