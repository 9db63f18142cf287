#pragma once
// What a radio session needs of its serial link. `SerialLink` is the real
// one; tests use a fake that records written bytes and delivers frames.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/frame.h"

namespace trainradio {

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

// Called on the reader thread for every frame; must only queue.
using FrameSink = std::function<void(const ReceivedFrame& frame)>;
// Called on the reader thread when the port went away by itself; the sentence
// names the device. Must only queue.
using LostCallback = std::function<void(const std::string& reason)>;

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
  // Hands the bytes to the port and returns: no pause (the radio session
  // keeps the line quiet between frames). 0 at once when closed. Called by
  // one thread at a time.
  virtual std::size_t Write(const std::uint8_t* bytes, std::size_t count) = 0;
  // The position the next byte received will have: what was read plus what
  // the device still holds unread. Taken right before a Write, by the thread
  // that writes, it is that write's mark: a frame whose position is below it
  // was received, or already waited in the device's input queue, before the
  // write, so it cannot be the answer to it.
  virtual ReceivePosition MarkBeforeWrite() = 0;
  // Where received frames and the loss of the port go; {} drops them. A
  // sink replaced while a frame is being delivered may still get that frame.
  virtual void SetFrameSink(FrameSink sink) = 0;
  virtual void SetLostCallback(LostCallback callback) = 0;
  // Reason and human sentence (UTF-8, names the device) for the last failed Open.
  virtual OpenFailure LastFailure() const = 0;
  virtual std::string LastFailureText() const = 0;
  // Device path that port number `dwPort` maps to ("" when out of range).
  virtual std::string DevicePath(std::uint32_t dwPort) const = 0;
};

}  // namespace trainradio
