#pragma once
// What the dialogs and pages need of the serial link. `SerialLink` is the real
// one; tests use a fake that records written bytes and delivers frames.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/frame.h"

namespace trainradio {

// Identifies the window that receives frames; 0 means none.
using NotifyTarget = std::uint64_t;

// Where a byte stands in what a link has received: the number of bytes
// received before it since the link was made. It never goes back, also not
// across closing and reopening the port.
using ReceivePosition = std::uint64_t;

// One received frame carried by value: the frame from byte 0, zeros behind it.
struct ReceivedFrame {
  std::array<std::uint8_t, frame::kReceiveSlotSize> data{};
  std::uint32_t port = 0;
  // The position of its start byte.
  ReceivePosition position = 0;
};

// Called on the reader thread for every frame; must only queue (thread-safe post).
using FrameSink = std::function<void(NotifyTarget target, const ReceivedFrame& frame)>;

// Why the last Open failed, so that a window can say what to do about it.
enum class OpenFailure {
  kNone,
  kBadPortNumber,   // 0 or above 1024
  kNoDevice,        // no device at the mapped path
  kBusy,            // another program holds it
  kNoPermission,    // the user may not open it (dialout group)
  kNotATerminal,    // the path is not a serial device
  kSetupFailed,     // opened, but queues/time-outs/line settings refused
  kOther,
};

class Link {
 public:
  virtual ~Link() = default;
  // Opens port 1..1024 at the baud rate; false on any failure (IsOpen tells
  // whether the device stayed open).
  virtual bool Open(std::uint32_t dwPort, std::uint32_t baudRate) = 0;
  virtual bool IsOpen() const = 0;
  // Stops the reader and closes the device; nothing when already closed.
  virtual void Close() = 0;
  // Hands the bytes to the port and pauses 50 ms; returns 0 at once when closed.
  virtual std::size_t Write(const std::uint8_t* bytes, std::size_t count) = 0;
  // The mark of the last Write: the position of the first byte received after
  // its bytes went to the device. A frame whose position is below it was
  // received, or already waited in the device's input queue, before that
  // write, so it cannot be the answer to it. Called on the thread that writes.
  virtual ReceivePosition LastWriteMark() const = 0;
  virtual void SetNotifyWindow(NotifyTarget window) = 0;
  // Reason and human sentence (UTF-8, names the device) for the last failed Open.
  virtual OpenFailure LastFailure() const = 0;
  virtual std::string LastFailureText() const = 0;
  // Device path that port number `dwPort` maps to ("" when out of range).
  virtual std::string DevicePath(std::uint32_t dwPort) const = 0;
};

}  // namespace trainradio
