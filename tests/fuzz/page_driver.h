#pragma once
// Drives windows on the headless host from fuzz input: clicks, typing,
// selections, time, the port opened and closed, message-box answers, and
// frames with a right check byte (arbitrary ones, or the simulated radio's
// answer to the last request, perhaps altered). The serial link is the real
// one on a port that records every write, under a radio session whose line
// pauses are timers of the host's virtual clock; frames reach the session as
// the link's reader hands them over.
//
// Checked after every step: every byte a page writes reaches the port as one
// well-formed request with a right check byte, never while the port is
// closed; every text a window shows or logs is well-formed UTF-8.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/frame.h"
#include "exchange/program_state.h"
#include "exchange/receiving_window.h"
#include "fuzz/fuzz_check.h"
#include "link/link_clock.h"
#include "link/serial_link.h"
#include "session/radio_session.h"
#include "sim/radio_model.h"
#include "ui/headless_host.h"
#include "ui/message.h"

namespace trainradio::fuzz {

// A port that takes every write and never receives: frames reach the windows
// from the driver. Its reader waits until the link closes.
class RecordingPort : public SerialPort {
 public:
  // Called for every write, with the port's state at that moment.
  std::function<void(const Bytes& bytes, bool open)> onWrite;

  OpenResult Open(const std::string& path) override {
    std::lock_guard lock(mutex_);
    path_ = path;
    open_ = true;
    cancelled_ = false;
    return {};
  }
  bool IsOpen() const override { return open_; }
  void Close() override { open_ = false; }
  const std::string& Path() const override { return path_; }
  PortResult Setup(const PortSetup&) override { return {}; }
  PortResult SetLine(std::uint32_t) override { return {}; }
  PortResult Purge() override { return {}; }
  PortResult Queued() override { return {}; }
  PortResult Read(std::uint8_t*, std::size_t) override { return {}; }
  PortResult Write(const std::uint8_t* bytes, std::size_t count) override {
    if (onWrite) onWrite(Bytes(bytes, bytes + count), open_);
    return {PortStatus::kOk, count, {}};
  }
  PortResult WaitReadable(std::chrono::milliseconds) override {
    std::unique_lock lock(mutex_);
    cancel_.wait(lock, [this] { return cancelled_; });
    return {PortStatus::kCancelled, 0, {}};
  }
  PortResult Pause(std::chrono::milliseconds) override { return {PortStatus::kCancelled, 0, {}}; }
  void CancelWaits() override {
    {
      std::lock_guard lock(mutex_);
      cancelled_ = true;
    }
    cancel_.notify_all();
  }
  // Nothing ever arrives, so a look at the clock changes nothing.
  void Wake() override {}

 private:
  std::mutex mutex_;
  std::condition_variable cancel_;
  bool cancelled_ = false;
  bool open_ = false;
  std::string path_;
};

// A request a page may send: 0x96, length, 0x80, code, payload, XOR check,
// within the page's 255-byte buffer.
inline void CheckRequest(const Bytes& w) {
  FUZZ_CHECK(w.size() >= 5 && w.size() <= frame::kSendDataSize, "a write of %zu bytes", w.size());
  FUZZ_CHECK(w[0] == frame::kShortStart && w[2] == frame::kRequestAddress, "a write beginning %02X %02X %02X",
             w[0], w[1], w[2]);
  FUZZ_CHECK(static_cast<std::size_t>(w[1]) + 2 == w.size(), "length byte %u for %zu bytes", w[1], w.size());
  FUZZ_CHECK(ShortFrame::Check(ByteView(w.data(), w.size() - 1)) == w.back(), "a request with a wrong check byte");
}

// The real link, with its frame sink within the driver's reach: the driver
// hands frames to the session as the reader would.
class DrivenLink final : public Link {
 public:
  explicit DrivenLink(SerialLink& link) : link_(link) {}
  bool Open(std::uint32_t port, std::uint32_t baudRate) override { return link_.Open(port, baudRate); }
  bool IsOpen() const override { return link_.IsOpen(); }
  void Close() override { link_.Close(); }
  std::size_t Write(const std::uint8_t* bytes, std::size_t count) override { return link_.Write(bytes, count); }
  // Frames reach the session from the driver, not from the port: positions count them.
  ReceivePosition MarkBeforeWrite() override { return delivered_; }
  void SetFrameSink(FrameSink sink) override { sink_ = std::move(sink); }
  void SetLostCallback(LostCallback callback) override { link_.SetLostCallback(std::move(callback)); }
  OpenFailure LastFailure() const override { return link_.LastFailure(); }
  std::string LastFailureText() const override { return link_.LastFailureText(); }
  std::string DevicePath(std::uint32_t port) const override { return link_.DevicePath(port); }
  void Deliver(const Bytes& bytes) {
    ReceivedFrame frame;
    std::copy_n(bytes.begin(), std::min(bytes.size(), frame.data.size()), frame.data.begin());
    frame.port = 1;
    frame.position = delivered_;
    delivered_ += bytes.size();
    if (sink_) sink_(frame);
  }

 private:
  SerialLink& link_;
  FrameSink sink_;
  ReceivePosition delivered_ = 0;
};

inline void CheckWindowTexts(const ui::Window& window) {
  FUZZ_CHECK(IsValidUtf8(window.Caption()), "caption of window %d", window.templateId());
  for (const ui::Control& c : window.controls()) {
    FUZZ_CHECK(IsValidUtf8(c.text), "text of control %d of window %d", c.tpl.id, window.templateId());
    for (const auto& item : c.items) FUZZ_CHECK(IsValidUtf8(item), "an item of control %d", c.tpl.id);
    for (const auto& part : c.statusTexts) FUZZ_CHECK(IsValidUtf8(part), "a status text of %d", c.tpl.id);
  }
}

// Texts as a user types them: digits and hex letters mostly, some others.
inline std::string TypedText(Input& in) {
  static const char* const pieces[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "f",
                                       " ", "-", ".", "x", "中", "€", ""};
  std::string text;
  const std::size_t n = in.Below(16);
  for (std::size_t i = 0; i < n; ++i) text += pieces[in.Below(std::size(pieces))];
  return text;
}

class PageDriver {
 public:
  PageDriver()
      : link_(PortMapping{}, std::make_shared<SteadyLinkClock>(), MakePort()),
        driven_(link_),
        session_(host.eventLoop(), driven_, LineDriver::kLoopTimers),
        state(host, session_) {
    port_->onWrite = [this](const Bytes& bytes, bool open) {
      FUZZ_CHECK(open, "%zu bytes written while the port is closed", bytes.size());
      if (checkRequests) CheckRequest(bytes);
      writes.push_back(bytes);
    };
    state.AppendLog = [](std::uint8_t, const std::string& text) {
      FUZZ_CHECK(IsValidUtf8(text), "a log entry that is not UTF-8");
    };
    session_.Open(1, 9600);
  }
  ~PageDriver() { session_.Close(); }

  // Runs the input against `windows` (acted on) with frames going to `frameTarget`.
  void Run(Input& in, const std::vector<ui::Window*>& windows, ui::WindowHandle frameTarget) {
    while (!in.Empty()) CheckedStep(in, windows, frameTarget);
  }

  // One step, then the checks.
  void CheckedStep(Input& in, const std::vector<ui::Window*>& windows, ui::WindowHandle frameTarget) {
    Step(in, windows, frameTarget);
    for (const ui::Window* w : windows) CheckWindowTexts(*w);
    for (const auto& box : host.messageBoxes()) {
      FUZZ_CHECK(IsValidUtf8(box.text) && IsValidUtf8(box.caption), "a message box that is not UTF-8");
    }
    host.ClearMessageBoxes();
  }

  ui::HeadlessHost host;
  std::vector<Bytes> writes;
  bool checkRequests = true;  // off for the monitor, whose frames are typed
  sim::RadioModel radio;

 private:
  std::unique_ptr<SerialPort> MakePort() {
    auto port = std::make_unique<RecordingPort>();
    port_ = port.get();
    return port;
  }

  void Deliver(const Bytes& bytes) {
    if (!link_.IsOpen()) return;  // a closed port receives nothing
    driven_.Deliver(bytes);
    host.Pump();
  }

  // A frame with a right check byte: the radio's answer to the last request
  // (a payload byte perhaps changed), or one made of the input.
  Bytes Frame(Input& in) {
    const std::uint8_t kind = in.Byte();
    if (kind % 4 != 0 && !writes.empty()) {
      std::vector<Bytes> answers = radio.Handle(writes.back());
      if (!answers.empty()) {
        Bytes answer = answers.front();
        if (kind % 4 == 2 && answer.size() > 5) {
          answer[4 + in.Below(answer.size() - 5)] = in.Byte();
          answer.back() = ShortFrame::Check(ByteView(answer.data(), answer.size() - 1));
        }
        return answer;
      }
    }
    const std::uint8_t code = in.Byte();
    const std::string payload = in.Bytes(48);
    const Bytes body(payload.begin(), payload.end());
    if (kind % 8 == 4) {
      Bytes f{frame::kLongStart, static_cast<std::uint8_t>(body.size()), 0, code};
      f.insert(f.end(), body.begin(), body.end());
      if (code != frame::kLongNoCheckCode) f.push_back(LongFrame::Check(ByteView(f.data() + 1, f.size() - 1)));
      return f;
    }
    Bytes f = ShortFrame::Build(code, body);
    f[2] = in.Byte() % 2 == 0 ? 0x80 : in.Byte();  // the address byte, as a radio sets it
    f.back() = ShortFrame::Check(ByteView(f.data(), f.size() - 1));
    return f;
  }

  void Step(Input& in, const std::vector<ui::Window*>& windows, ui::WindowHandle frameTarget) {
    if (ui::Window* target = host.Find(frameTarget)) AttachReceivers(session_, host, *target);
    ui::Window& w = *windows[in.Below(windows.size())];
    // Controls a user can reach: labels and group boxes share an id of -1.
    std::vector<int> ids;
    for (const ui::Control& c : w.controls()) {
      if (c.tpl.id > 0) ids.push_back(c.tpl.id);
    }
    const int id = ids.empty() ? 0 : ids[in.Below(ids.size())];
    if (!w.HasControl(id)) return;
    switch (in.Below(8)) {
      case 0:
      case 1:
        Deliver(Frame(in));
        break;
      case 2:
        w.Click(id);
        break;
      case 3:
        w.Type(id, TypedText(in));
        break;
      case 4:
        w.SelectItem(id, static_cast<int>(in.Below(static_cast<std::size_t>(std::max(1, w.ItemCount(id))) + 1)) - 1);
        if (in.Byte() % 4 == 0) w.PressSpin(id, in.Byte() % 2 == 0 ? 1 : -1);
        break;
      case 5:
        host.Advance(in.Byte() * 10);
        break;
      case 6:
        if (session_.IsOpen()) session_.Close();
        else session_.Open(1, 9600);
        break;
      case 7:
        host.AnswerMessageBox(in.Byte() % 2 == 0 ? ui::kIdOk : ui::kIdCancel);
        break;
    }
    host.Pump();
  }

  RecordingPort* port_ = nullptr;
  SerialLink link_;
  DrivenLink driven_;
  RadioSession session_;

 public:
  ProgramState state;
};

}  // namespace trainradio::fuzz
