#include "core/bounded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/unique_fd.h"

namespace trainradio {

namespace {

FileReadResult Failed(FileReadError error, int sysError = 0) {
  FileReadResult r;
  r.error = error;
  r.sysError = sysError;
  return r;
}

// Opens `path` for reading when it is a regular file, without waiting on a
// FIFO; a whole file (`whole`) must also be at most `limit` bytes.
FileReadResult OpenRegular(const std::string& path, std::size_t limit, bool whole, UniqueFd& fd,
                           struct stat& st) {
  // Non-blocking: opening a FIFO without a writer must not wait, and the type
  // is checked before the first read.
  fd = UniqueFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    const int err = errno;
    return Failed(err == ENOENT ? FileReadError::kAbsent : FileReadError::kSystem, err);
  }
  if (::fstat(fd.get(), &st) != 0) return Failed(FileReadError::kSystem, errno);
  if (S_ISDIR(st.st_mode)) return Failed(FileReadError::kDirectory);
  if (!S_ISREG(st.st_mode)) return Failed(FileReadError::kNotRegular);
  if (whole && static_cast<std::uint64_t>(st.st_size) > limit) return Failed(FileReadError::kTooLarge);
  return {};
}

// Reads up to `limit` + 1 bytes (the extra one tells that the file goes on),
// stopping early once `stopAt` is seen when it is not '\0'.
FileReadResult ReadUpTo(const std::string& path, std::size_t limit, char stopAt) {
  UniqueFd fd;
  struct stat st {};
  if (FileReadResult opened = OpenRegular(path, limit, stopAt == '\0', fd, st); !opened.ok()) return opened;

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

FileReadResult ReadBoundedFile(const std::string& path, std::size_t maxBytes, FileBuffer& into,
                               struct stat* info) {
  into = FileBuffer();
  UniqueFd fd;
  struct stat st {};
  if (FileReadResult opened = OpenRegular(path, maxBytes, true, fd, st); !opened.ok()) return opened;
  if (info) *info = st;
  // Room for the size fstat gave and the read that finds the end; nothing is
  // cleared first. A file that grows meanwhile is read on in bigger room.
  into = FileBuffer(std::min(maxBytes, static_cast<std::size_t>(st.st_size)) + 1);
  for (;;) {
    if (into.size() == into.capacity()) into.Reserve(std::min(2 * into.capacity(), maxBytes + 1));
    const ssize_t n = ::read(fd.get(), into.data() + into.size(), into.capacity() - into.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      into = FileBuffer();
      return Failed(FileReadError::kSystem, err);
    }
    if (n == 0) break;
    into.SetSize(into.size() + static_cast<std::size_t>(n));
    if (into.size() > maxBytes) {
      into = FileBuffer();
      return Failed(FileReadError::kTooLarge);
    }
  }
  return {};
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
