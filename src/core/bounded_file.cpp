#include "core/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

namespace trainradio {

namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

FileReadResult Failed(FileReadError error, int sysError = 0) {
  FileReadResult r;
  r.error = error;
  r.sysError = sysError;
  return r;
}

// Reads up to `limit` + 1 bytes (the extra one tells that the file goes on),
// stopping early once `stopAt` is seen when it is not '\0'.
FileReadResult ReadUpTo(const std::string& path, std::size_t limit, char stopAt) {
  // Non-blocking: opening a FIFO without a writer must not wait, and the type
  // is checked before the first read.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    const int err = errno;
    return Failed(err == ENOENT ? FileReadError::kAbsent : FileReadError::kSystem, err);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Failed(FileReadError::kSystem, errno);
  if (S_ISDIR(st.st_mode)) return Failed(FileReadError::kDirectory);
  if (!S_ISREG(st.st_mode)) return Failed(FileReadError::kNotRegular);
  if (stopAt == '\0' && static_cast<std::uint64_t>(st.st_size) > limit) {
    return Failed(FileReadError::kTooLarge);
  }

  FileReadResult r;
  // A whole file is read straight into the text in one go (a settings file of
  // 10^5 lines is 850 reads in small pieces), into room reserved for it and
  // the read that finds its end; a first line in small pieces.
  std::size_t step = 4096;
  if (stopAt == '\0') {
    step = static_cast<std::size_t>(st.st_size) + 1;
    r.content.reserve(std::min(limit + 1, step + 4096));
  }
  for (;; step = 4096) {
    const std::size_t before = r.content.size();
    const std::size_t want = std::min(step, limit + 1 - before);
    r.content.resize(before + want);
    const ssize_t n = ::read(fd.get(), r.content.data() + before, want);
    if (n < 0) {
      if (errno == EINTR) {
        r.content.resize(before);
        continue;
      }
      return Failed(FileReadError::kSystem, errno);
    }
    r.content.resize(before + static_cast<std::size_t>(n));
    if (n == 0) break;
    if (stopAt != '\0') {
      const std::size_t at = r.content.find(stopAt, before);
      if (at != std::string::npos) {
        r.content.resize(at + 1);
        break;
      }
    }
    // A file that grows while it is read is held to the same limit.
    if (r.content.size() > limit) return Failed(FileReadError::kTooLarge);
  }
  return r;
}

}  // namespace

FileReadResult ReadBoundedFile(const std::string& path, std::size_t maxBytes) {
  return ReadUpTo(path, maxBytes, '\0');
}

FileReadResult ReadFirstLine(const std::string& path, std::size_t maxBytes) {
  FileReadResult r = ReadUpTo(path, maxBytes, '\n');
  if (!r.ok()) return r;
  if (!r.content.empty() && r.content.back() == '\n') r.content.pop_back();
  if (!r.content.empty() && r.content.back() == '\r') r.content.pop_back();
  return r;
}

std::string FileReadErrorText(const FileReadResult& result, std::size_t maxBytes) {
  switch (result.error) {
    case FileReadError::kNone:
      return {};
    case FileReadError::kAbsent:
      return "no such file";
    case FileReadError::kDirectory:
      return "a directory";
    case FileReadError::kNotRegular:
      return "not a regular file";
    case FileReadError::kTooLarge:
      return "larger than " + std::to_string(maxBytes) + " bytes";
    case FileReadError::kSystem: {
      char buffer[128];
      return ::strerror_r(result.sysError, buffer, sizeof buffer);
    }
  }
  return {};
}

}  // namespace trainradio
