/*
 * Maps common errno values and kNotARegularFile to Chinese texts; any other value gets the
 * system's text.
 */
#include "core/errno_text.h"

#include <cerrno>
#include <cstring>

namespace trainradio {

std::string ErrnoText(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
      return "权限不足";
    case EROFS:
      return "文件系统只读";
    case ENOENT:
      return "文件或目录不存在";
    case ENOTDIR:
      return "路径中有一部分不是目录";
    case EISDIR:
      return "这是一个目录";
    case ENOSPC:
    case EDQUOT:
      return "磁盘空间不足";
    case kNotARegularFile:
      return "不是普通文件（设备、管道或套接字）";
    case ENAMETOOLONG:
      return "路径太长";
    default: {
      char buffer[128];
      // Uses the returned pointer, which may be a static text rather than buffer.
      return strerror_r(err, buffer, sizeof(buffer));
    }
  }
}

}  // namespace trainradio
