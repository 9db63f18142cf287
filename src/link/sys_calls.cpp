/*
 * Forwards each operating-system call of the serial port one to one through virtual methods, so
 * that a derived SysCalls can replace the real functions, and Real hands out one shared instance
 * with the plain behaviour. FdHandle owns one descriptor together with the SysCalls that must
 * close it. A move passes that ownership on and leaves -1 behind.
 */
#include "link/sys_calls.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <utility>

namespace trainradio {

int SysCalls::Open(const char* path, int flags) { return ::open(path, flags); }
int SysCalls::Close(int fd) { return ::close(fd); }
ssize_t SysCalls::Read(int fd, void* buffer, std::size_t count) { return ::read(fd, buffer, count); }
ssize_t SysCalls::Write(int fd, const void* bytes, std::size_t count) {
  return ::write(fd, bytes, count);
}
int SysCalls::Poll(pollfd* fds, nfds_t count, int timeoutMs) { return ::poll(fds, count, timeoutMs); }
int SysCalls::Ioctl(int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); }
int SysCalls::Flock(int fd, int operation) { return ::flock(fd, operation); }
int SysCalls::TcGetAttr(int fd, termios* attributes) { return ::tcgetattr(fd, attributes); }
int SysCalls::TcSetAttr(int fd, int actions, const termios* attributes) {
  return ::tcsetattr(fd, actions, attributes);
}
int SysCalls::TcFlush(int fd, int queue) { return ::tcflush(fd, queue); }
int SysCalls::EventFd(unsigned int initial, int flags) { return ::eventfd(initial, flags); }

SysCalls& SysCalls::Real() {
  // A function-local static is built on first use and then shared by all callers.
  static SysCalls real;
  return real;
}

FdHandle& FdHandle::operator=(FdHandle&& other) noexcept {
  if (this != &other) {
    // The handle closes its own descriptor before it takes over the other's. The other handle is
    // left at -1, so only one handle ever closes a given descriptor.
    Reset();
    sys_ = other.sys_;
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void FdHandle::Reset() {
  // A default-constructed handle has no SysCalls, so it never closes anything.
  if (fd_ >= 0 && sys_ != nullptr) {
    // Linux releases the descriptor even when close reports EINTR; retrying
    // could close a descriptor another thread has just been given.
    sys_->Close(fd_);
  }
  fd_ = -1;
}

}  // namespace trainradio
