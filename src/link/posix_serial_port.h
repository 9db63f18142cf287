#pragma once
// SerialPort on POSIX termios.
//
// Exclusive use: the device is locked with flock (which also catches another
// program, even one running as root) and marked TIOCEXCL (which refuses further
// opens by unprivileged programs); both are released on Close.
//
// Queues: Linux offers no call to size a tty's queues. The line discipline keeps
// a 4096-byte receive buffer of its own, and the driver's transmit buffer is
// the driver's; the sizes asked for in Setup are therefore not applied.
//
// Line errors (framing, parity, overrun) do not halt a tty as they halt some
// other platforms' ports, so there is no error state to read or clear.
//
// Reads never block (O_NONBLOCK, VMIN = VTIME = 0). Waits poll the device and an
// eventfd together, so CancelWaits and Wake end them at once without a signal:
// a cancel leaves the eventfd readable for good, a wake is drained by the wait
// it ends.

#include <atomic>
#include <chrono>
#include <string>

#include "link/serial_port.h"
#include "link/sys_calls.h"

namespace trainradio {

// Why `path` could not be opened for want of permission, and what helps: the
// package's udev rule gives the desktop user the usual USB serial adapters; any
// other port needs the dialout group.
std::string NoPermissionText(const std::string& path);

class PosixSerialPort final : public SerialPort {
 public:
  explicit PosixSerialPort(SysCalls& sys = SysCalls::Real());
  ~PosixSerialPort() override;

  OpenResult Open(const std::string& path) override;
  bool IsOpen() const override { return fd_.Valid(); }
  void Close() override;
  const std::string& Path() const override { return path_; }

  PortResult Setup(const PortSetup& setup) override;
  PortResult SetLine(std::uint32_t baudRate) override;
  PortResult Purge() override;

  PortResult Queued() override;
  PortResult Read(std::uint8_t* buffer, std::size_t count) override;
  PortResult Write(const std::uint8_t* bytes, std::size_t count) override;

  PortResult WaitReadable(std::chrono::milliseconds timeout) override;
  PortResult Pause(std::chrono::milliseconds duration) override;
  void CancelWaits() override;
  void Wake() override;

 private:
  void Signal() const;
  // Polls the cancel eventfd, and the device for input when `watchDevice`.
  PortResult WaitFor(bool watchDevice, std::chrono::milliseconds timeout);
  PortResult ErrorResult(int error, const char* what) const;

  SysCalls& sys_;
  FdHandle fd_;
  FdHandle cancel_;
  // The cancel descriptor number, readable by the thread that cancels while the
  // owner opens or closes; -1 when there is none.
  std::atomic<int> cancelFd_{-1};
  std::atomic<bool> cancelled_{false};
  std::string path_;
  std::chrono::milliseconds writeTimeout_{2000};
};

}  // namespace trainradio
