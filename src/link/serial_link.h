#pragma once
// The program's serial link: opens a port by number, runs a reader thread that
// cuts the received bytes into frames and hands each one, by value, to the
// frame sink, and writes request bytes.
//
// Threads: Open, Close, SetFrameSink, SetLostCallback and the queries are
// called on the thread that runs the radio session; Write and MarkBeforeWrite
// by one thread at a time (the session's line lock); the frame sink and the
// lost callback are called on the reader thread and must only queue.
//
// Receiving: the reader waits on the device and frames the bytes as soon as
// they are there; a frame is delivered the moment its last byte has come, and
// bytes already queued are framed at once, in order, without pausing between
// frames. Only the rest of a frame is waited for, within 10 ms per byte asked
// (the header after its start byte, then the bytes the header announces);
// bytes that have not come by then stay 0x00 and the frame goes out anyway.
//
// Stopping: every wait of the reader is a wait on the port that Close
// cancels, so Close ends the reader at once, also in the middle of a long
// frame; a frame cut short that way is dropped. The thread is always joined,
// never abandoned, so no frame is delivered after Close returns.
//
// Positions: every byte taken from the device advances the received count,
// and each frame carries the position of its start byte. A write's mark
// (MarkBeforeWrite, taken just before the bytes go to the device) is that
// count plus what the device still holds unread (FIONREAD), both taken under
// the lock the reader holds while it reads: so a frame that had arrived by
// then, read or still queued in the kernel, lies below the mark. Bytes still
// on the wire or inside a USB adapter at that moment cannot be seen, and
// count as after the write.
//
// Losing the port: when the other side hangs up or the device vanishes (a USB
// adapter pulled out), the reader ends, IsOpen turns false, Write returns 0 and
// the lost callback gets a sentence naming the device. Close (or Open) then
// releases the device.
//
// Time: the reader's deadlines come from the link's clock, so that tests can
// run the link on a clock they move. Write does not pause: the radio session
// keeps the line quiet after each frame.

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
#include "link/link_clock.h"
#include "link/port_mapping.h"
#include "link/serial_port.h"
#include "link/sys_calls.h"

namespace trainradio {

class SerialLink final : public Link {
 public:
  // What the reader may wait for each byte of the rest of a frame.
  static constexpr std::chrono::milliseconds kWaitPerByte{10};

  // A link on POSIX serial devices on the steady clock, with every OS call
  // made through `sys`.
  explicit SerialLink(PortMapping mapping = {}, SysCalls& sys = SysCalls::Real());
  // A link on the given clock.
  SerialLink(PortMapping mapping, std::shared_ptr<LinkClock> clock,
             SysCalls& sys = SysCalls::Real());
  // A link on the given clock and port implementation.
  SerialLink(PortMapping mapping, std::shared_ptr<LinkClock> clock, std::unique_ptr<SerialPort> port);
  ~SerialLink() override;

  SerialLink(const SerialLink&) = delete;
  SerialLink& operator=(const SerialLink&) = delete;

  bool Open(std::uint32_t dwPort, std::uint32_t baudRate) override;
  // True while the device is held and has not been lost.
  bool IsOpen() const override;
  void Close() override;
  std::size_t Write(const std::uint8_t* bytes, std::size_t count) override;
  ReceivePosition MarkBeforeWrite() override;
  void SetFrameSink(FrameSink sink) override;
  void SetLostCallback(LostCallback callback) override;
  OpenFailure LastFailure() const override { return lastFailure_; }
  std::string LastFailureText() const override { return lastFailureText_; }
  std::string DevicePath(std::uint32_t dwPort) const override;

  // The number-to-device map; change it only while the port is closed or
  // before the next Open (it is read by Open).
  PortMapping& Mapping() { return mapping_; }

 private:
  enum class ReaderEnd { kNone, kStopped, kLost };

  // Where the frame being cut stands.
  enum class Stage { kHunting, kHeader, kRest };

  bool StartReader();
  void StopReader();
  void ReaderMain();
  void ReaderStep();
  // Cuts what the input holds up to the end of one stage: skips noise, drops
  // an oversized header, delivers a complete frame. False when the input is
  // used up and the stage needs bytes that have not come yet.
  bool CutOne();
  // Ends the current stage with the bytes that came in time, zeros for the rest.
  void GiveUpWaiting();
  // Starts waiting for `count` more bytes of the frame.
  void Expect(Stage stage, std::size_t count);
  // Takes into the frame what the input holds of the current stage's bytes.
  void TakeFromInput();
  // Reads what the device has queued into the input; false when the reader must end.
  bool ReadQueued();
  // The stage's bytes are all there: go on to the next stage or deliver.
  void FinishStage();
  // False (and the reason recorded) when `result` means the reader must end.
  bool Continue(const PortResult& result);
  void Deliver(const ReceivedFrame& frame);
  void ReportLost(const std::string& reason);
  void SetFailure(OpenFailure failure, std::string text);
  PortMapping mapping_;
  std::shared_ptr<LinkClock> clock_;
  std::unique_ptr<SerialPort> port_;
  int moveListener_ = 0;

  std::atomic<std::uint32_t> dwPort_{0};
  std::atomic<bool> running_{false};
  std::atomic<bool> lost_{false};
  std::thread reader_;

  std::mutex callbackMutex_;
  FrameSink frameSink_;
  LostCallback lostCallback_;

  // Held by the reader while it takes bytes from the device and counts them.
  std::mutex receiveMutex_;
  ReceivePosition received_ = 0;  // guarded by receiveMutex_

  OpenFailure lastFailure_ = OpenFailure::kNone;
  std::string lastFailureText_;

  // Reader thread only.
  ReaderEnd readerEnd_ = ReaderEnd::kNone;
  std::string lostReason_;
  // Received bytes not yet cut into frames: input_[inputBegin_, inputEnd_).
  std::array<std::uint8_t, 4096> input_{};
  std::size_t inputBegin_ = 0;
  std::size_t inputEnd_ = 0;
  ReceivePosition inputPosition_ = 0;  // of input_[0]
  // The frame being cut: its bytes so far, and the bytes its stage still waits for.
  Stage stage_ = Stage::kHunting;
  ReceivedFrame frame_;
  std::size_t frameLength_ = 0;
  std::size_t stageEnd_ = 0;
  std::chrono::milliseconds stageBudget_{0};
  // Set when the reader first waits in a stage: the stage's bytes are waited
  // for within its budget from then on.
  bool deadlineSet_ = false;
  LinkClock::TimePoint stageDeadline_{};
};

}  // namespace trainradio
