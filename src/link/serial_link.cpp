/*
 * Frames the serial byte stream on a reader thread; the caller's thread opens, writes and closes.
 * Open maps the number to a path, opens and sets up the port, then starts the reader. ReaderStep
 * cuts everything already in input_ with CutOne before it waits on the port. A frame passes
 * through three stages: hunting for a start byte, the header, and the rest the header announces.
 * The header and rest stages each have a deadline on clock_. Close cancels the port's waits and
 * joins the reader; a hang-up ends the reader through Continue and ReportLost.
 */
#include "link/serial_link.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <system_error>
#include <utility>

#include "core/frame.h"
#include "link/posix_serial_port.h"

namespace trainradio {
namespace {

void LogLine(const std::string& text) { std::fprintf(stderr, "trainradio: %s\n", text.c_str()); }

// A wake-up that brought no byte: the pause keeps a device that reports input
// it does not have from making the reader spin.
constexpr std::chrono::milliseconds kIdlePause{10};

}  // namespace

SerialLink::SerialLink(PortMapping mapping, SysCalls& sys)
    : SerialLink(std::move(mapping), std::make_shared<SteadyLinkClock>(), sys) {}

SerialLink::SerialLink(PortMapping mapping, std::shared_ptr<LinkClock> clock, SysCalls& sys)
    : SerialLink(std::move(mapping), std::move(clock), std::make_unique<PosixSerialPort>(sys)) {}

SerialLink::SerialLink(PortMapping mapping, std::shared_ptr<LinkClock> clock,
                       std::unique_ptr<SerialPort> port)
    : mapping_(std::move(mapping)),
      clock_(clock ? std::move(clock) : std::make_shared<SteadyLinkClock>()),
      port_(std::move(port)) {
  // Each clock move wakes the port's wait, so a reader waiting on a manual clock checks its
  // deadline again; the destructor removes this listener before Close.
  moveListener_ = clock_->AddMoveListener([this] { port_->Wake(); });
}

SerialLink::~SerialLink() {
  clock_->RemoveMoveListener(moveListener_);
  Close();
}

bool SerialLink::Open(std::uint32_t dwPort, std::uint32_t baudRate) {
  if (dwPort < PortMapping::kFirstPort || dwPort > PortMapping::kLastPort) {
    SetFailure(OpenFailure::kBadPortNumber,
               "端口号 " + std::to_string(dwPort) + " 无效，应为 1 到 1024");
    return false;
  }
  // The old device is released only after the number has passed the range check, so a bad number
  // leaves an open link as it was.
  Close();
  dwPort_.store(dwPort);
  const std::string path = mapping_.DevicePath(dwPort);

  const OpenResult opened = port_->Open(path);
  if (!opened.Ok()) {
    SetFailure(opened.failure, opened.text);
    return false;
  }
  // The line is made raw before the reader starts, so that nothing is read
  // (or echoed back) in the device's cooked default mode.
  const PortResult setup = port_->Setup(PortSetup{});
  // SetLine is tried only if Setup succeeded; a default PortResult counts as Ok.
  const PortResult line = setup.Ok() ? port_->SetLine(baudRate) : PortResult{};
  // A reader that cannot start closes the port again; only after that are the Setup and SetLine
  // results looked at.
  if (!StartReader()) {
    Close();
    SetFailure(OpenFailure::kOther, "无法启动串口设备 " + path + " 的接收线程");
    return false;
  }
  if (!setup.Ok()) {
    SetFailure(OpenFailure::kSetupFailed, setup.text);
    return false;
  }
  if (!line.Ok()) {
    SetFailure(OpenFailure::kSetupFailed, line.text);
    return false;
  }
  SetFailure(OpenFailure::kNone, {});
  return true;
}

bool SerialLink::IsOpen() const { return port_->IsOpen() && !lost_.load(); }

void SerialLink::Close() {
  // Joining a thread from itself throws, so a Close called from a frame sink or lost callback is
  // refused with a log line.
  if (reader_.joinable() && reader_.get_id() == std::this_thread::get_id()) {
    LogLine("串口不能在接收线程中关闭");
    return;
  }
  if (!port_->IsOpen() && !reader_.joinable()) return;
  StopReader();
  port_->Close();
  lost_.store(false);
}

std::size_t SerialLink::Write(const std::uint8_t* bytes, std::size_t count) {
  if (!IsOpen()) return 0;
  PortResult result;
  // A null or empty buffer writes nothing and returns 0 without a log line, because a default
  // PortResult is Ok with count 0.
  if (bytes != nullptr && count > 0) result = port_->Write(bytes, count);
  if (!result.Ok()) LogLine(result.text);
  return result.count;
}

ReceivePosition SerialLink::MarkBeforeWrite() {
  std::lock_guard lock(receiveMutex_);
  // A queue that cannot be asked counts as empty: only what was read is known.
  const PortResult queued = port_->Queued();
  // This runs under receiveMutex_, so the reader cannot move bytes from the kernel queue into
  // received_ in between; for example, 120 bytes read plus 8 queued gives a mark of 128.
  return received_ + (queued.Ok() ? queued.count : 0);
}

std::string SerialLink::DevicePath(std::uint32_t dwPort) const { return mapping_.DevicePath(dwPort); }

void SerialLink::SetFrameSink(FrameSink sink) {
  std::lock_guard lock(callbackMutex_);
  frameSink_ = std::move(sink);
}

void SerialLink::SetLostCallback(LostCallback callback) {
  std::lock_guard lock(callbackMutex_);
  lostCallback_ = std::move(callback);
}

void SerialLink::SetFailure(OpenFailure failure, std::string text) {
  lastFailure_ = failure;
  lastFailureText_ = std::move(text);
}

bool SerialLink::StartReader() {
  if (reader_.joinable()) return false;
  running_.store(true);
  // The cutting state is reset before the thread exists, so the reader starts hunting on an empty
  // input.
  readerEnd_ = ReaderEnd::kNone;
  lostReason_.clear();
  inputBegin_ = inputEnd_ = 0;
  stage_ = Stage::kHunting;
  try {
    reader_ = std::thread([this] { ReaderMain(); });
  } catch (const std::system_error& error) {
    running_.store(false);
    LogLine(std::string("接收线程启动失败：") + error.what());
    return false;
  }
  return true;
}

void SerialLink::StopReader() {
  if (!reader_.joinable()) return;
  // running_ is cleared before the cancel, so the woken reader leaves its loop and join returns.
  running_.store(false);
  port_->CancelWaits();
  reader_.join();
}

void SerialLink::ReaderMain() {
  // An exception is logged and followed by a short pause, so a failure that keeps repeating
  // neither ends the reader nor makes it spin.
  while (running_.load() && readerEnd_ == ReaderEnd::kNone) {
    try {
      ReaderStep();
    } catch (const std::exception& error) {
      LogLine(std::string("接收线程出错：") + error.what());
      Continue(port_->Pause(kIdlePause));
    } catch (...) {
      LogLine("接收线程出错");
      Continue(port_->Pause(kIdlePause));
    }
  }
  // The lost report is made only when the loop ended because the port was lost, not when Close
  // stopped it.
  if (readerEnd_ == ReaderEnd::kLost) ReportLost(lostReason_);
}

void SerialLink::ReaderStep() {
  while (CutOne()) {
    if (!running_.load()) return;
  }
  // Everything received is cut; what is left is to wait for more.
  PortResult waited;
  if (stage_ == Stage::kHunting) {
    waited = port_->WaitReadable(SerialPort::kForever);
  } else {
    if (!deadlineSet_) {
      stageDeadline_ = clock_->Now() + stageBudget_;
      deadlineSet_ = true;
    }
    const auto left = stageDeadline_ - clock_->Now();
    if (left.count() <= 0) {
      // A reader held up past the deadline still takes what came meanwhile.
      if (!ReadQueued()) return;
      // This applies only when that read brought nothing; bytes that did come are cut first on the
      // next step.
      if (inputBegin_ == inputEnd_) GiveUpWaiting();
      return;
    }
    // This is the span itself on the steady clock and unlimited on a manual clock, whose moves
    // wake the port.
    waited = port_->WaitReadable(clock_->RealWaitFor(left));
  }
  if (!Continue(waited) || !waited.Ok()) return;  // kTimedOut: the deadline is looked at again
  if (!ReadQueued()) return;
  if (inputBegin_ == inputEnd_) Continue(port_->Pause(kIdlePause));
}

bool SerialLink::ReadQueued() {
  // Everything before was cut, so the input starts empty.
  inputBegin_ = inputEnd_ = 0;
  PortResult read;
  {
    std::lock_guard lock(receiveMutex_);
    // The read and the count update happen together under the lock that MarkBeforeWrite takes.
    read = port_->Read(input_.data(), input_.size());
    inputPosition_ = received_;
    if (read.Ok()) received_ += read.count;
  }
  if (!Continue(read)) return false;
  inputEnd_ = read.count;
  return true;
}

bool SerialLink::CutOne() {
  if (stage_ == Stage::kHunting) {
    while (inputBegin_ < inputEnd_ && !frame::IsStartByte(input_[inputBegin_])) ++inputBegin_;
    if (inputBegin_ == inputEnd_) return false;
    frame_ = ReceivedFrame{};
    // For example, input_ starting at position 500 with the start byte at index 3 gives frame
    // position 503.
    frame_.position = inputPosition_ + inputBegin_;
    frame_.data[frame::kOffsetStart] = input_[inputBegin_++];
    frameLength_ = 1;
    Expect(Stage::kHeader, frame::kHeaderLength - 1);
  }
  TakeFromInput();
  if (frameLength_ < stageEnd_) return false;
  FinishStage();
  return true;
}

void SerialLink::Expect(Stage stage, std::size_t count) {
  stage_ = stage;
  stageEnd_ = frameLength_ + count;
  stageBudget_ = kWaitPerByte * static_cast<int>(count);
  deadlineSet_ = false;
}

void SerialLink::TakeFromInput() {
  // This takes no more than the stage still needs, so any later bytes stay in input_ for the next
  // frame.
  const std::size_t n = std::min(stageEnd_ - frameLength_, inputEnd_ - inputBegin_);
  std::copy_n(input_.begin() + static_cast<std::ptrdiff_t>(inputBegin_), n,
              frame_.data.begin() + static_cast<std::ptrdiff_t>(frameLength_));
  inputBegin_ += n;
  frameLength_ += n;
}

void SerialLink::GiveUpWaiting() {
  // Bytes that did not come in time stay 0x00, for the receiver's check to report.
  frameLength_ = stageEnd_;
  FinishStage();
}

void SerialLink::FinishStage() {
  if (stage_ == Stage::kHeader) {
    const auto rest = BytesAfterHeader(ByteView(frame_.data.data(), frame::kHeaderLength));
    if (!rest) {  // a long frame above 506 payload bytes: dropped
      stage_ = Stage::kHunting;
      return;
    }
    if (*rest > 0) {
      Expect(Stage::kRest, *rest);
      return;
    }
  }
  stage_ = Stage::kHunting;
  frame_.port = dwPort_.load();
  Deliver(frame_);
}

bool SerialLink::Continue(const PortResult& result) {
  switch (result.status) {
    case PortStatus::kOk:
    case PortStatus::kTimedOut:
      return true;
    case PortStatus::kCancelled:
      // kCancelled means Close stopped the reader, so it ends without a lost report.
      readerEnd_ = ReaderEnd::kStopped;
      return false;
    case PortStatus::kHungUp:
    case PortStatus::kFailed:
      readerEnd_ = ReaderEnd::kLost;
      lostReason_ = result.text;
      return false;
  }
  return false;
}

void SerialLink::Deliver(const ReceivedFrame& frame) {
  FrameSink sink;
  {
    std::lock_guard lock(callbackMutex_);
    // The sink is copied under the lock and called outside it, so SetFrameSink never waits on a
    // sink that is running.
    sink = frameSink_;
  }
  if (!sink) return;
  try {
    sink(frame);
  } catch (const std::exception& error) {
    LogLine(std::string("接收帧无法转交：") + error.what());
  } catch (...) {
    LogLine("接收帧无法转交");
  }
}

void SerialLink::ReportLost(const std::string& reason) {
  // lost_ is set before the callback runs, so IsOpen is already false when the callback is told.
  lost_.store(true);
  LostCallback callback;
  {
    std::lock_guard lock(callbackMutex_);
    callback = lostCallback_;
  }
  if (!callback) {
    LogLine(reason);
    return;
  }
  try {
    callback(reason);
  } catch (...) {
    LogLine(reason);
  }
}

}  // namespace trainradio
