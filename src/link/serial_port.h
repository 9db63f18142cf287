#pragma once
// One serial device as the link needs it: exclusive open, raw 8N1 line, reads
// that return at once with what is queued, writes bounded by a time-out, and
// waits that another thread can cancel. Platform implementations derive from it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/link.h"

namespace trainradio {

// Outcome of an operation on an open port.
enum class PortStatus {
  kOk,
  kTimedOut,   // the time limit passed first
  kCancelled,  // CancelWaits was called
  kHungUp,     // the other side hung up or the device vanished
  kFailed,     // any other error; see the text
};

struct PortResult {
  PortStatus status = PortStatus::kOk;
  std::size_t count = 0;  // bytes moved or queued, where the operation has a count
  std::string text;       // human sentence (UTF-8) when status is not kOk

  bool Ok() const { return status == PortStatus::kOk; }
};

struct OpenResult {
  OpenFailure failure = OpenFailure::kNone;
  std::string text;  // names the device path; empty on success

  bool Ok() const { return failure == OpenFailure::kNone; }
};

struct PortSetup {
  std::size_t inputQueue = 4096;
  std::size_t outputQueue = 4096;
  std::chrono::milliseconds writeTimeout{2000};
};

class SerialPort {
 public:
  static constexpr std::chrono::milliseconds kForever{-1};

  virtual ~SerialPort() = default;

  // Opens the device for reading and writing, for this program alone. Fails
  // with kBusy when another program holds it. Closes a device held before.
  virtual OpenResult Open(const std::string& path) = 0;
  virtual bool IsOpen() const = 0;
  // Releases the device; nothing when closed. Not while another thread waits.
  virtual void Close() = 0;
  virtual const std::string& Path() const = 0;

  // Queue sizes and write time-out, then both directions purged.
  virtual PortResult Setup(const PortSetup& setup) = 0;
  // Raw line: baudRate, 8 data bits, no parity, one stop bit, no flow control.
  // kFailed for a baud rate the platform does not know.
  virtual PortResult SetLine(std::uint32_t baudRate) = 0;
  // Drops what is queued in both directions.
  virtual PortResult Purge() = 0;

  // Bytes in the input queue (count).
  virtual PortResult Queued() = 0;
  // Reads up to `count` bytes that are already queued; never waits.
  virtual PortResult Read(std::uint8_t* buffer, std::size_t count) = 0;
  // Hands all bytes to the driver, waiting for room up to the write time-out.
  // count is what was handed over, also when the status is not kOk.
  virtual PortResult Write(const std::uint8_t* bytes, std::size_t count) = 0;

  // Waits until input is queued (kOk), the time-out passes, the port hangs up
  // or the wait is cancelled. kForever waits without limit.
  virtual PortResult WaitReadable(std::chrono::milliseconds timeout) = 0;
  // Sleeps for `duration` unless cancelled: kTimedOut after a full pause,
  // kCancelled when cut short.
  virtual PortResult Pause(std::chrono::milliseconds duration) = 0;
  // Thread-safe: ends the current and every later WaitReadable and Pause with
  // kCancelled until the port is closed.
  virtual void CancelWaits() = 0;
  // Thread-safe: ends the current WaitReadable, or the next one when none is
  // running, with kTimedOut, so that the waiter looks at its clock again.
  virtual void Wake() = 0;
};

}  // namespace trainradio
