#pragma once
// The operating-system calls of the serial port, behind one small seam so that a
// test can inject EINTR, a short write or a hang-up. Each method behaves exactly
// like the call it is named after (return value and errno included).

#include <poll.h>
#include <sys/types.h>
#include <termios.h>

#include <cstddef>

namespace trainradio {

class SysCalls {
 public:
  virtual ~SysCalls() = default;

  virtual int Open(const char* path, int flags);
  virtual int Close(int fd);
  virtual ssize_t Read(int fd, void* buffer, std::size_t count);
  virtual ssize_t Write(int fd, const void* bytes, std::size_t count);
  virtual int Poll(pollfd* fds, nfds_t count, int timeoutMs);
  // `arg` is passed through as the third argument (nullptr for requests without one).
  virtual int Ioctl(int fd, unsigned long request, void* arg);
  virtual int Flock(int fd, int operation);
  virtual int TcGetAttr(int fd, termios* attributes);
  virtual int TcSetAttr(int fd, int actions, const termios* attributes);
  virtual int TcFlush(int fd, int queue);
  virtual int EventFd(unsigned int initial, int flags);

  // The process-wide instance that calls the real functions.
  static SysCalls& Real();
};

// Owns one file descriptor and closes it through the given SysCalls.
class FdHandle {
 public:
  FdHandle() = default;
  FdHandle(SysCalls& sys, int fd) : sys_(&sys), fd_(fd) {}
  FdHandle(const FdHandle&) = delete;
  FdHandle& operator=(const FdHandle&) = delete;
  FdHandle(FdHandle&& other) noexcept : sys_(other.sys_), fd_(other.fd_) { other.fd_ = -1; }
  FdHandle& operator=(FdHandle&& other) noexcept;
  ~FdHandle() { Reset(); }

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // Closes the descriptor (if any); the handle is empty afterwards.
  void Reset();

 private:
  SysCalls* sys_ = nullptr;
  int fd_ = -1;
};

}  // namespace trainradio
