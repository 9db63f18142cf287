#pragma once
// The program's serial link: opens a port by number, runs a reader thread that
// cuts the received bytes into frames and hands each one, by value, to the
// frame sink, and writes request bytes.
//
// Threads: Open, Close, Write, SetNotifyWindow, SetFrameSink, SetLostCallback
// and the queries are called on the user-interface thread; the frame sink and
// the lost callback are called on the reader thread and must only post.
//
// Stopping: every wait of the reader (the wait for input, the 10 ms looks and
// the 50 ms pauses inside and after a frame) is a wait on the port that Close
// cancels, so Close ends the reader at once, also in the middle of a long
// frame; a frame cut short that way is dropped. The thread is always joined,
// never abandoned, so no frame is delivered after Close returns.
//
// Losing the port: when the other side hangs up or the device vanishes (a USB
// adapter pulled out), the reader ends, IsOpen turns false, Write returns 0 and
// the lost callback gets a sentence naming the device. Close (or Open) then
// releases the device.

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "link/link.h"
#include "link/port_mapping.h"
#include "link/serial_port.h"
#include "link/sys_calls.h"

namespace trainradio {

class SerialLink final : public Link {
 public:
  // How the calling thread pauses after a write; a real sleep by default.
  using WritePause = std::function<void(std::chrono::milliseconds)>;
  // Called on the reader thread when the port is lost; the sentence names the device.
  using LostCallback = std::function<void(const std::string& reason)>;

  static constexpr std::chrono::milliseconds kWritePause{50};
  static constexpr std::chrono::milliseconds kFramePause{50};
  static constexpr std::chrono::milliseconds kIdlePause{10};
  static constexpr std::chrono::milliseconds kLookInterval{10};
  static constexpr std::chrono::milliseconds kReadWaitPerByte{20};

  // A link on POSIX serial devices, with every OS call made through `sys`.
  explicit SerialLink(PortMapping mapping = {}, WritePause writePause = {},
                      SysCalls& sys = SysCalls::Real());
  // A link on the given port implementation.
  SerialLink(PortMapping mapping, WritePause writePause, std::unique_ptr<SerialPort> port);
  ~SerialLink() override;

  SerialLink(const SerialLink&) = delete;
  SerialLink& operator=(const SerialLink&) = delete;

  bool Open(std::uint32_t dwPort, std::uint32_t baudRate) override;
  // True while the device is held and has not been lost.
  bool IsOpen() const override;
  void Close() override;
  std::size_t Write(const std::uint8_t* bytes, std::size_t count) override;
  void SetNotifyWindow(NotifyTarget window) override;
  OpenFailure LastFailure() const override { return lastFailure_; }
  std::string LastFailureText() const override { return lastFailureText_; }
  std::string DevicePath(std::uint32_t dwPort) const override;

  // A sink replaced while a frame is being delivered may still get that frame.
  void SetFrameSink(FrameSink sink);
  void SetLostCallback(LostCallback callback);
  // The number-to-device map; change it only while the port is closed or
  // before the next Open (it is read by Open).
  PortMapping& Mapping() { return mapping_; }

 private:
  enum class ReaderEnd { kNone, kStopped, kLost };

  bool StartReader();
  void StopReader();
  void ReaderMain();
  void ReaderStep();
  // Takes one frame from the port and delivers it, unless the reader must end.
  void ReadFrame();
  // Up to `count` (at most 512) bytes, waiting in 10 ms looks, at most `count` of
  // them; 0 when nothing came or the reader must end.
  std::size_t Read(std::uint8_t* buffer, std::size_t count);
  // False (and the reason recorded) when `result` means the reader must end.
  bool Continue(const PortResult& result);
  void Deliver(const ReceivedFrame& frame);
  void ReportLost(const std::string& reason);
  void SetFailure(OpenFailure failure, std::string text);

  PortMapping mapping_;
  WritePause writePause_;
  std::unique_ptr<SerialPort> port_;

  std::atomic<NotifyTarget> notifyWindow_{0};
  std::atomic<std::uint32_t> dwPort_{0};
  std::atomic<bool> running_{false};
  std::atomic<bool> lost_{false};
  std::thread reader_;

  std::mutex callbackMutex_;
  FrameSink frameSink_;
  LostCallback lostCallback_;

  OpenFailure lastFailure_ = OpenFailure::kNone;
  std::string lastFailureText_;

  // Reader thread only.
  ReaderEnd readerEnd_ = ReaderEnd::kNone;
  std::string lostReason_;
};

}  // namespace trainradio
