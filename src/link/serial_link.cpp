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

void RealSleep(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace

SerialLink::SerialLink(PortMapping mapping, WritePause writePause, SysCalls& sys)
    : SerialLink(std::move(mapping), std::move(writePause), std::make_unique<PosixSerialPort>(sys)) {}

SerialLink::SerialLink(PortMapping mapping, WritePause writePause, std::unique_ptr<SerialPort> port)
    : mapping_(std::move(mapping)),
      writePause_(writePause ? std::move(writePause) : WritePause(RealSleep)),
      port_(std::move(port)) {}

SerialLink::~SerialLink() { Close(); }

bool SerialLink::Open(std::uint32_t dwPort, std::uint32_t baudRate) {
  if (dwPort < PortMapping::kFirstPort || dwPort > PortMapping::kLastPort) {
    SetFailure(OpenFailure::kBadPortNumber,
               "端口号 " + std::to_string(dwPort) + " 无效，应为 1 到 1024");
    return false;
  }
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
  const PortResult line = setup.Ok() ? port_->SetLine(baudRate) : PortResult{};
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
  if (bytes != nullptr && count > 0) result = port_->Write(bytes, count);
  if (!result.Ok()) LogLine(result.text);
  writePause_(kWritePause);
  return result.count;
}

void SerialLink::SetNotifyWindow(NotifyTarget window) { notifyWindow_.store(window); }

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
  readerEnd_ = ReaderEnd::kNone;
  lostReason_.clear();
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
  running_.store(false);
  port_->CancelWaits();
  reader_.join();
}

void SerialLink::ReaderMain() {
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
  if (readerEnd_ == ReaderEnd::kLost) ReportLost(lostReason_);
}

void SerialLink::ReaderStep() {
  const PortResult event = port_->WaitReadable(SerialPort::kForever);
  if (!Continue(event)) return;
  if (event.Ok()) {
    bool tookFrames = false;
    for (;;) {
      const PortResult queued = port_->Queued();
      if (!Continue(queued) || queued.count == 0) break;
      tookFrames = true;
      ReadFrame();
      if (readerEnd_ != ReaderEnd::kNone) return;
      if (!Continue(port_->Pause(kFramePause))) return;
    }
    if (tookFrames || readerEnd_ != ReaderEnd::kNone) return;
  }
  // A wake-up without queued bytes: pause so that a device that keeps
  // reporting input it does not have cannot make this loop spin.
  Continue(port_->Pause(kIdlePause));
}

bool SerialLink::Continue(const PortResult& result) {
  switch (result.status) {
    case PortStatus::kOk:
    case PortStatus::kTimedOut:
      return true;
    case PortStatus::kCancelled:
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

std::size_t SerialLink::Read(std::uint8_t* buffer, std::size_t count) {
  if (count == 0 || count > frame::kMaxReadCount) return 0;
  PortResult queued = port_->Queued();
  if (!Continue(queued)) return 0;
  for (std::size_t looks = 0; queued.count < count && looks < count; ++looks) {
    if (!Continue(port_->Pause(kLookInterval))) return 0;
    queued = port_->Queued();
    if (!Continue(queued)) return 0;
  }
  if (queued.count == 0) return 0;

  const std::size_t wanted = std::min(count, queued.count);
  const auto deadline = std::chrono::steady_clock::now() + kReadWaitPerByte * count;
  std::size_t got = 0;
  while (got < wanted) {
    const PortResult read = port_->Read(buffer + got, wanted - got);
    if (!Continue(read)) return 0;
    got += read.count;
    if (got >= wanted) break;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const PortResult waited = port_->WaitReadable(left);
    if (!Continue(waited) || waited.status == PortStatus::kTimedOut) break;
  }
  return readerEnd_ == ReaderEnd::kNone ? got : 0;
}

void SerialLink::ReadFrame() {
  ReceivedFrame frame;
  auto& ReceiveData = frame.data;

  PortResult queued = port_->Queued();
  if (!Continue(queued)) return;
  bool found = false;
  while (queued.count > 0) {
    if (Read(&ReceiveData[frame::kOffsetStart], 1) == 0) break;
    if (frame::IsStartByte(ReceiveData[frame::kOffsetStart])) {
      found = true;
      break;
    }
    queued = port_->Queued();
    if (!Continue(queued)) return;
  }
  if (!found) return;

  // Short reads are not errors here: bytes that came too late stay 0x00 and the
  // frame goes out anyway, for the receiver's check to report.
  Read(&ReceiveData[frame::kOffsetLength], frame::kHeaderLength - 1);
  if (readerEnd_ != ReaderEnd::kNone) return;
  const auto rest = BytesAfterHeader(ByteView(ReceiveData.data(), frame::kHeaderLength));
  if (!rest) return;  // a long frame above 506 payload bytes: dropped
  if (*rest > 0) {
    Read(&ReceiveData[frame::kOffsetPayload], *rest);
    if (readerEnd_ != ReaderEnd::kNone) return;
  }
  frame.port = dwPort_.load();
  Deliver(frame);
}

void SerialLink::Deliver(const ReceivedFrame& frame) {
  FrameSink sink;
  {
    std::lock_guard lock(callbackMutex_);
    sink = frameSink_;
  }
  const NotifyTarget target = notifyWindow_.load();
  if (sink) sink(target, frame);
}

void SerialLink::ReportLost(const std::string& reason) {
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
