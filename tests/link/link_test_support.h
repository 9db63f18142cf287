#pragma once
// Helpers of the serial-link tests: a pseudo-terminal pair whose master side
// plays the radio, a frame sink that records what the reader delivered, and
// SysCalls that inject faults into chosen calls.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/frame.h"
#include "link/link.h"
#include "link/sys_calls.h"

namespace trainradio::test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class PtyPair {
 public:
  PtyPair() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) == 0) {
      path_ = name;
      ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
  }
  ~PtyPair() {
    CloseMaster();
    if (slave_ >= 0) ::close(slave_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool Ok() const { return master_ >= 0 && slave_ >= 0; }
  const std::string& Path() const { return path_; }
  // The test's own descriptor of the device side, for reading its settings.
  int Slave() const { return slave_; }
  // Waits until the device side holds `count` bytes that nobody has read.
  bool WaitUntilQueued(int count, std::chrono::milliseconds timeout = 2s) {
    const auto deadline = Clock::now() + timeout;
    int queued = 0;
    while (::ioctl(slave_, FIONREAD, &queued) == 0 && queued < count && Clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    return queued >= count;
  }

  // Writes all bytes on the radio's side.
  bool Send(const Bytes& bytes) {
    std::size_t done = 0;
    const auto deadline = Clock::now() + 2s;
    while (done < bytes.size() && Clock::now() < deadline) {
      const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        return false;
      } else {
        pollfd p{master_, POLLOUT, 0};
        ::poll(&p, 1, 100);
      }
    }
    return done == bytes.size();
  }

  // Reads what the program sent until `count` bytes came or `timeout` passed.
  Bytes Receive(std::size_t count, std::chrono::milliseconds timeout) {
    Bytes out;
    const auto deadline = Clock::now() + timeout;
    while (out.size() < count && Clock::now() < deadline) {
      pollfd p{master_, POLLIN, 0};
      ::poll(&p, 1, 50);
      std::uint8_t buffer[512];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n > 0) out.insert(out.end(), buffer, buffer + n);
    }
    return out;
  }

  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

struct RecordedFrame {
  ReceivedFrame frame;
  Clock::time_point at;
};

// Frame sink and lost callback that record on the reader thread and let the
// test wait for them with a bound.
class Recorder {
 public:
  FrameSink Sink() {
    return [this](const ReceivedFrame& frame) {
      std::lock_guard lock(mutex_);
      frames_.push_back({frame, Clock::now()});
      changed_.notify_all();
    };
  }
  std::function<void(const std::string&)> Lost() {
    return [this](const std::string& reason) {
      std::lock_guard lock(mutex_);
      lostReasons_.push_back(reason);
      changed_.notify_all();
    };
  }

  bool WaitForFrames(std::size_t count, std::chrono::milliseconds timeout = 3s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return frames_.size() >= count; });
  }
  bool WaitForLost(std::chrono::milliseconds timeout = 3s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return !lostReasons_.empty(); });
  }
  std::vector<RecordedFrame> Frames() {
    std::lock_guard lock(mutex_);
    return frames_;
  }
  std::vector<std::string> LostReasons() {
    std::lock_guard lock(mutex_);
    return lostReasons_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<RecordedFrame> frames_;
  std::vector<std::string> lostReasons_;
};

// The frame as a receiver sees it: the bytes from 0, zeros behind them.
inline ReceivedFrame SlotOf(const Bytes& bytes) {
  ReceivedFrame slot;
  for (std::size_t i = 0; i < bytes.size() && i < slot.data.size(); ++i) slot.data[i] = bytes[i];
  return slot;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Real calls, with faults injected into the calls on the device opened first.
class ScriptedSysCalls : public SysCalls {
 public:
  enum class WriteStep { kEintr, kEagain, kShort3, kEio };

  // Injected into Open / TcGetAttr / Flock / TcSetAttr when not 0.
  int openErrno = 0;
  int tcGetAttrErrno = 0;
  int flockErrno = 0;
  int tcSetAttrErrno = 0;
  std::deque<WriteStep> writeScript;  // consumed by writes to the device
  bool pollOutTimesOut = false;       // a full transmit queue that never drains
  std::atomic<int> pollEintrs{0};     // reader waits that fail with EINTR first
  std::atomic<int> readEintrs{0};
  std::atomic<bool> holdDeviceReads{false};  // reads of the device find nothing queued
  std::vector<std::size_t> writeSizes;  // sizes asked of write on the device

  int Open(const char* path, int flags) override {
    if (openErrno != 0) {
      errno = openErrno;
      return -1;
    }
    const int fd = SysCalls::Open(path, flags);
    if (fd >= 0) {
      std::lock_guard lock(mutex_);
      if (deviceFd_ < 0) deviceFd_ = fd;
      open_.insert(fd);
    }
    return fd;
  }
  int EventFd(unsigned int initial, int flags) override {
    const int fd = SysCalls::EventFd(initial, flags);
    std::lock_guard lock(mutex_);
    if (fd >= 0) open_.insert(fd);
    return fd;
  }
  int Close(int fd) override {
    {
      std::lock_guard lock(mutex_);
      open_.erase(fd);
    }
    return SysCalls::Close(fd);
  }
  std::size_t OpenDescriptors() {
    std::lock_guard lock(mutex_);
    return open_.size();
  }

  int TcGetAttr(int fd, termios* t) override {
    if (tcGetAttrErrno != 0) {
      errno = tcGetAttrErrno;
      return -1;
    }
    return SysCalls::TcGetAttr(fd, t);
  }
  int TcSetAttr(int fd, int actions, const termios* t) override {
    if (tcSetAttrErrno != 0) {
      errno = tcSetAttrErrno;
      return -1;
    }
    return SysCalls::TcSetAttr(fd, actions, t);
  }
  int Flock(int fd, int operation) override {
    if (flockErrno != 0) {
      errno = flockErrno;
      return -1;
    }
    return SysCalls::Flock(fd, operation);
  }

  ssize_t Write(int fd, const void* bytes, std::size_t count) override {
    if (!IsDevice(fd)) return SysCalls::Write(fd, bytes, count);
    writeSizes.push_back(count);
    if (writeScript.empty()) return SysCalls::Write(fd, bytes, count);
    const WriteStep step = writeScript.front();
    writeScript.pop_front();
    switch (step) {
      case WriteStep::kEintr:
        errno = EINTR;
        return -1;
      case WriteStep::kEagain:
        errno = EAGAIN;
        return -1;
      case WriteStep::kShort3:
        return SysCalls::Write(fd, bytes, count < 3 ? count : 3);
      case WriteStep::kEio:
        errno = EIO;
        return -1;
    }
    return -1;
  }

  int Poll(pollfd* fds, nfds_t count, int timeoutMs) override {
    if (count == 1 && IsDevice(fds[0].fd) && (fds[0].events & POLLOUT) != 0 && pollOutTimesOut) {
      fds[0].revents = 0;
      return 0;
    }
    if (count == 2) {
      std::lock_guard lock(mutex_);
      readerWaitLimits_.push_back(timeoutMs);
    }
    if (count == 2 && pollEintrs.load() > 0) {
      --pollEintrs;
      errno = EINTR;
      return -1;
    }
    return SysCalls::Poll(fds, count, timeoutMs);
  }
  // The time limit (ms, -1 for none) of every wait for input so far.
  std::vector<int> ReaderWaitLimits() {
    std::lock_guard lock(mutex_);
    return readerWaitLimits_;
  }

  ssize_t Read(int fd, void* buffer, std::size_t count) override {
    if (IsDevice(fd) && holdDeviceReads.load()) {
      errno = EAGAIN;
      return -1;
    }
    if (IsDevice(fd) && readEintrs.load() > 0) {
      --readEintrs;
      errno = EINTR;
      return -1;
    }
    const ssize_t n = SysCalls::Read(fd, buffer, count);
    if (n > 0 && IsDevice(fd)) {
      std::function<void()> hook;
      {
        std::lock_guard lock(mutex_);
        hook = std::exchange(afterDeviceRead_, {});
      }
      if (hook) hook();
    }
    return n;
  }
  // Run once, on the reader's thread, after its next read that got bytes.
  void AfterNextDeviceRead(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    afterDeviceRead_ = std::move(hook);
  }

 private:
  bool IsDevice(int fd) {
    std::lock_guard lock(mutex_);
    return fd == deviceFd_;
  }

  std::mutex mutex_;
  int deviceFd_ = -1;
  std::set<int> open_;
  std::vector<int> readerWaitLimits_;
  std::function<void()> afterDeviceRead_;
};

}  // namespace trainradio::test
