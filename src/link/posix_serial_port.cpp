/*
 * Drives a POSIX tty through the injected SysCalls. Open takes the device: it opens without
 * blocking, checks that it is a terminal, takes flock and TIOCEXCL, and creates the eventfd.
 * SetLine makes the line raw and reads the settings back to check them. Read never blocks. Write
 * waits for room up to the write time-out. WaitReadable and Pause both go through WaitFor, which
 * CancelWaits and Wake end by writing to the eventfd. ErrorResult turns hang-up errnos into
 * kHungUp.
 */
#include "link/posix_serial_port.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

namespace trainradio {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

std::string ErrnoText(int error) { return std::generic_category().message(error); }

struct BaudEntry {
  std::uint32_t baud;
  speed_t speed;
};

// Only the rates in this table can be set; SetLine rejects any other rate. The two highest are
// listed only where the platform defines B460800.
constexpr std::array kBaudTable{
    BaudEntry{50, B50},         BaudEntry{75, B75},         BaudEntry{110, B110},
    BaudEntry{134, B134},       BaudEntry{150, B150},       BaudEntry{200, B200},
    BaudEntry{300, B300},       BaudEntry{600, B600},       BaudEntry{1200, B1200},
    BaudEntry{1800, B1800},     BaudEntry{2400, B2400},     BaudEntry{4800, B4800},
    BaudEntry{9600, B9600},     BaudEntry{19200, B19200},   BaudEntry{38400, B38400},
    BaudEntry{57600, B57600},   BaudEntry{115200, B115200}, BaudEntry{230400, B230400},
#ifdef B460800
    BaudEntry{460800, B460800}, BaudEntry{921600, B921600},
#endif
};

// Needs an exact match: 9600 gives B9600 and true, while 9601 leaves *speed untouched and returns
// false.
bool SpeedFor(std::uint32_t baud, speed_t* speed) {
  for (const auto& entry : kBaudTable) {
    if (entry.baud == baud) {
      *speed = entry.speed;
      return true;
    }
  }
  return false;
}

// Milliseconds left until `deadline`, rounded up so that a wait never ends early.
int RemainingMs(steady_clock::time_point deadline) {
  const auto left = std::chrono::ceil<milliseconds>(deadline - steady_clock::now()).count();
  // The value is clamped at 0 so that a passed deadline means no time is left, rather than the
  // negative value that poll reads as waiting forever.
  return left < 0 ? 0 : static_cast<int>(left);
}

// These errnos mean the device is gone or its other side hung up; ErrorResult reports them as
// kHungUp.
bool IsHangUpError(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

}  // namespace

std::string NoPermissionText(const std::string& path) {
  return "没有权限打开串口设备 " + path +
         "。CH340/CH341、CP210x、FTDI、PL2303 USB 串口适配器：安装 trainradio 软件包后重新插入，本机"
         "桌面用户即可使用；其他串口：请把当前用户加入 dialout 组（sudo usermod -aG dialout $USER），"
         "然后重新登录";
}

PosixSerialPort::PosixSerialPort(SysCalls& sys) : sys_(sys) {}

PosixSerialPort::~PosixSerialPort() { Close(); }

OpenResult PosixSerialPort::Open(const std::string& path) {
  // Any earlier device is released first, so opening again does not leave a descriptor or lock
  // behind.
  Close();
  path_ = path;
  const std::string device = "串口设备 " + path;

  // O_NONBLOCK keeps the open from waiting on modem lines and makes later reads return at once;
  // O_NOCTTY keeps the tty from becoming the controlling terminal.
  const int fd = sys_.Open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    switch (error) {
      case ENOENT:
      case ENODEV:
      case ENXIO:
        return {OpenFailure::kNoDevice, device + " 不存在"};
      case EBUSY:
        return {OpenFailure::kBusy, device + " 正被其他程序占用"};
      case EACCES:
      case EPERM:
        return {OpenFailure::kNoPermission, NoPermissionText(path)};
      case EISDIR:
        return {OpenFailure::kNotATerminal, path + " 不是串口设备"};
      default:
        return {OpenFailure::kOther, "打开" + device + " 失败：" + ErrnoText(error)};
    }
  }
  // From here on the handle owns fd, so every early return below closes it, which also drops a
  // flock already taken.
  FdHandle handle(sys_, fd);

  termios attributes{};
  // tcgetattr fails with ENOTTY on a file that is not a terminal, so this is where such a path is
  // refused.
  if (sys_.TcGetAttr(fd, &attributes) != 0) {
    const int error = errno;
    if (error == ENOTTY || error == EINVAL) {
      return {OpenFailure::kNotATerminal, path + " 不是串口设备"};
    }
    return {OpenFailure::kOther, "打开" + device + " 失败：" + ErrnoText(error)};
  }

  // TIOCEXCL alone does not stop a privileged program; the lock does.
  if (sys_.Flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EWOULDBLOCK || error == EAGAIN) {
      return {OpenFailure::kBusy, device + " 正被其他程序占用"};
    }
    return {OpenFailure::kOther, "锁定" + device + " 失败：" + ErrnoText(error)};
  }
  // Only EBUSY counts here; any other TIOCEXCL failure is passed over because the flock already
  // gives exclusive use.
  if (sys_.Ioctl(fd, TIOCEXCL, nullptr) != 0 && errno == EBUSY) {
    return {OpenFailure::kBusy, device + " 正被其他程序占用"};
  }

  // The eventfd does not block, so Signal does not block on a full counter and the read that
  // drains it returns at once when it is empty.
  const int cancel = sys_.EventFd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (cancel < 0) {
    const int error = errno;
    sys_.Ioctl(fd, TIOCNXCL, nullptr);
    return {OpenFailure::kOther, "打开" + device + " 失败：" + ErrnoText(error)};
  }

  // The members are set only after every step has succeeded, so a failed Open leaves the port
  // closed; cancelled_ is cleared before the new descriptor is published.
  fd_ = std::move(handle);
  cancel_ = FdHandle(sys_, cancel);
  cancelled_.store(false);
  cancelFd_.store(cancel);
  return {};
}

void PosixSerialPort::Close() {
  // The number is withdrawn before the eventfd is closed, so Signal on another thread stops
  // finding it.
  cancelFd_.store(-1);
  cancel_.Reset();
  if (fd_.Valid()) {
    // The exclusive mark outlives the descriptor on some ttys (a pty whose
    // master stays open); clear it so the next open is not refused.
    sys_.Ioctl(fd_.Get(), TIOCNXCL, nullptr);
    fd_.Reset();  // also drops the flock
  }
}

PortResult PosixSerialPort::ErrorResult(int error, const char* what) const {
  if (IsHangUpError(error)) {
    return {PortStatus::kHungUp, 0, "串口设备 " + path_ + " 已断开"};
  }
  return {PortStatus::kFailed, 0,
          "串口设备 " + path_ + " " + what + " 失败：" + ErrnoText(error)};
}

PortResult PosixSerialPort::Setup(const PortSetup& setup) {
  // Only the write time-out is kept, for later Write calls; both queues are then flushed so that
  // stale bytes are neither read nor sent.
  writeTimeout_ = setup.writeTimeout;
  return Purge();
}

PortResult PosixSerialPort::SetLine(std::uint32_t baudRate) {
  if (!fd_.Valid()) return {PortStatus::kFailed, 0, "串口未打开"};
  speed_t speed = B0;
  if (!SpeedFor(baudRate, &speed)) {
    return {PortStatus::kFailed, 0,
            "串口设备 " + path_ + " 不支持波特率 " + std::to_string(baudRate)};
  }
  termios t{};
  if (sys_.TcGetAttr(fd_.Get(), &t) != 0) return ErrorResult(errno, "读取线路参数");

  // Raw input: no break, parity or flow-control handling and no CR/LF changes, so every byte
  // arrives as it was sent.
  t.c_iflag &= ~static_cast<tcflag_t>(BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                      IXOFF | IXANY | INPCK);
  t.c_iflag |= IGNBRK;  // a break would otherwise arrive as a 0x00 byte
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  // With O_NONBLOCK, VMIN = VTIME = 0 makes read return whatever is queued at once, even nothing.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  if (sys_.TcSetAttr(fd_.Get(), TCSANOW, &t) != 0) return ErrorResult(errno, "设置线路参数");

  // tcsetattr succeeds when any part of the change was taken; check the rest.
  termios now{};
  if (sys_.TcGetAttr(fd_.Get(), &now) != 0) return ErrorResult(errno, "读取线路参数");
  // Only the frame shape, the output speed and canonical mode are compared; for example, a driver
  // still at 7 data bits or at 19200 after a 9600 request fails here.
  const tcflag_t lineBits = CSIZE | PARENB | CSTOPB;
  if ((now.c_cflag & lineBits) != (t.c_cflag & lineBits) || cfgetospeed(&now) != speed ||
      (now.c_lflag & ICANON) != 0) {
    return {PortStatus::kFailed, 0, "串口设备 " + path_ + " 未接受线路参数"};
  }
  return {};
}

PortResult PosixSerialPort::Purge() {
  if (!fd_.Valid()) return {PortStatus::kFailed, 0, "串口未打开"};
  if (sys_.TcFlush(fd_.Get(), TCIOFLUSH) != 0) return ErrorResult(errno, "清空缓冲区");
  return {};
}

PortResult PosixSerialPort::Queued() {
  if (!fd_.Valid()) return {PortStatus::kFailed, 0, "串口未打开"};
  int queued = 0;
  if (sys_.Ioctl(fd_.Get(), FIONREAD, &queued) != 0) return ErrorResult(errno, "查询接收队列");
  return {PortStatus::kOk, queued < 0 ? 0u : static_cast<std::size_t>(queued), {}};
}

PortResult PosixSerialPort::Read(std::uint8_t* buffer, std::size_t count) {
  if (!fd_.Valid()) return {PortStatus::kFailed, 0, "串口未打开"};
  if (count == 0) return {};
  for (;;) {
    const ssize_t n = sys_.Read(fd_.Get(), buffer, count);
    if (n >= 0) return {PortStatus::kOk, static_cast<std::size_t>(n), {}};
    const int error = errno;
    if (error == EINTR) continue;
    // No data yet is a success with count 0, not an error; the caller waits with WaitReadable.
    if (error == EAGAIN || error == EWOULDBLOCK) return {};
    return ErrorResult(error, "读取");
  }
}

PortResult PosixSerialPort::Write(const std::uint8_t* bytes, std::size_t count) {
  if (!fd_.Valid()) return {PortStatus::kFailed, 0, "串口未打开"};
  // There is one deadline for the whole buffer; partial writes do not renew it.
  const auto deadline = steady_clock::now() + writeTimeout_;
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = sys_.Write(fd_.Get(), bytes + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // A write that took 0 bytes falls through to the wait for room, just as EAGAIN does.
    if (n < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if (error != EAGAIN && error != EWOULDBLOCK) {
        PortResult result = ErrorResult(error, "写入");
        result.count = done;
        return result;
      }
    }
    // The driver's queue is full: wait for room, within the time-out.
    const int waitMs = RemainingMs(deadline);
    pollfd p{fd_.Get(), POLLOUT, 0};
    // With no time left, poll is skipped and the zero result counts as a time-out; for example, 5
    // of 100 bytes written gives kTimedOut with count 5.
    const int ready = waitMs > 0 ? sys_.Poll(&p, 1, waitMs) : 0;
    if (ready < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      PortResult result = ErrorResult(error, "等待写入");
      result.count = done;
      return result;
    }
    if (ready == 0) {
      return {PortStatus::kTimedOut, done,
              "串口设备 " + path_ + " 写入超时，已写入 " + std::to_string(done) + " 字节"};
    }
    // POLLOUT alone loops back to write again; an error flag instead means the device is gone.
    if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      return {PortStatus::kHungUp, done, "串口设备 " + path_ + " 已断开"};
    }
  }
  return {PortStatus::kOk, done, {}};
}

PortResult PosixSerialPort::WaitFor(bool watchDevice, milliseconds timeout) {
  const int cancelFd = cancelFd_.load();
  if (cancelFd < 0 || !fd_.Valid()) return {PortStatus::kFailed, 0, "串口未打开"};
  if (cancelled_.load()) return {PortStatus::kCancelled, 0, {}};
  const bool forever = timeout.count() < 0;
  const auto deadline = steady_clock::now() + (forever ? milliseconds(0) : timeout);
  for (;;) {
    std::array<pollfd, 2> fds{pollfd{cancelFd, POLLIN, 0}, pollfd{fd_.Get(), POLLIN, 0}};
    const int waitMs = forever ? -1 : RemainingMs(deadline);
    // When watchDevice is false, only the eventfd is polled, so a Pause ends only by cancel, wake
    // or time.
    const int n = sys_.Poll(fds.data(), watchDevice ? 2 : 1, waitMs);
    if (n < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      return ErrorResult(error, "等待");
    }
    // A readable eventfd means a cancel, which is never drained and so ends every later wait, or a
    // wake.
    if (fds[0].revents != 0) {
      if (cancelled_.load()) return {PortStatus::kCancelled, 0, {}};
      std::uint64_t wakes = 0;
      // Reading the counter resets it to 0, which uses up the wake so that the next wait blocks
      // again.
      while (sys_.Read(cancelFd, &wakes, sizeof wakes) < 0 && errno == EINTR) {
      }
      // A cancel may have come between the poll and the read; it wins.
      if (cancelled_.load()) return {PortStatus::kCancelled, 0, {}};
      // A wake returns kTimedOut, so the caller looks at its deadline again on the clock that
      // moved.
      return {PortStatus::kTimedOut, 0, {}};
    }
    if (watchDevice) {
      if ((fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        return {PortStatus::kHungUp, 0, "串口设备 " + path_ + " 已断开"};
      }
      if ((fds[1].revents & POLLIN) != 0) return {};
    }
    // A wake-up from flags alone polls again until the deadline passes.
    if (n == 0 || (!forever && RemainingMs(deadline) == 0)) return {PortStatus::kTimedOut, 0, {}};
  }
}

PortResult PosixSerialPort::WaitReadable(milliseconds timeout) { return WaitFor(true, timeout); }

PortResult PosixSerialPort::Pause(milliseconds duration) { return WaitFor(false, duration); }

void PosixSerialPort::CancelWaits() {
  cancelled_.store(true);
  // The flag is set before the eventfd is written, so a waiter woken by the write reports
  // kCancelled rather than a wake.
  Signal();
}

void PosixSerialPort::Wake() { Signal(); }

void PosixSerialPort::Signal() const {
  const int fd = cancelFd_.load();
  if (fd < 0) return;
  const std::uint64_t one = 1;
  // A full counter (EAGAIN) is already a pending signal.
  while (sys_.Write(fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

}  // namespace trainradio
