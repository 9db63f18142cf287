/*
 * Calls write repeatedly until every byte is out, retrying on EINTR.
 */
#include "core/fd_write.h"

#include <unistd.h>

#include <cerrno>

namespace trainradio {

bool WriteWhole(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes also fails, so the loop cannot spin.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace trainradio
