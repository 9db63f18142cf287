#pragma once
// A link for page tests: records what the page writes and hands frames to the
// page through the host's message queue, as the reader thread would. Positions
// count the bytes delivered, so a frame delivered before a write lies below
// that write's mark, as it would on a real line.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/frame.h"
#include "exchange/frame_message.h"
#include "link/link.h"
#include "ui/host.h"
#include "ui/message.h"

namespace trainradio::testing {

class FakeLink : public Link {
 public:
  explicit FakeLink(ui::Host& host) : host_(host) {}

  bool Open(std::uint32_t dwPort, std::uint32_t) override {
    if (dwPort == 0 || dwPort > 1024 || failOpen) {
      open_ = false;
      return false;
    }
    port_ = dwPort;
    open_ = true;
    return true;
  }
  bool IsOpen() const override { return open_; }
  void Close() override { open_ = false; }
  std::size_t Write(const std::uint8_t* bytes, std::size_t count) override {
    if (!open_) return 0;
    writeMark_ = delivered_;
    writes.emplace_back(bytes, bytes + count);
    return count;
  }
  ReceivePosition LastWriteMark() const override { return writeMark_; }
  void SetNotifyWindow(NotifyTarget window) override { notify_ = window; }
  OpenFailure LastFailure() const override { return failOpen ? OpenFailure::kNoDevice : OpenFailure::kNone; }
  std::string LastFailureText() const override { return failOpen ? "串口设备 /dev/fake 不存在" : ""; }
  std::string DevicePath(std::uint32_t dwPort) const override {
    return "/dev/fake" + std::to_string(dwPort);
  }

  NotifyTarget notifyWindow() const { return notify_; }

  // Posts the bytes as one received frame to the notify window (or `target`).
  void Deliver(const Bytes& bytes, NotifyTarget target = 0) {
    ReceivedFrame frame;
    std::copy_n(bytes.begin(), std::min(bytes.size(), frame.data.size()), frame.data.begin());
    frame.port = port_;
    frame.position = delivered_;
    delivered_ += bytes.size();
    host_.Post(target != 0 ? target : notify_, FrameMessage(frame));
  }

  // A response ShortFrame with the radio's address byte.
  static Bytes Response(std::uint8_t code, const Bytes& payload = {}) {
    Bytes out = ShortFrame::Build(code, payload);
    return out;
  }

  Bytes LastWrite() const { return writes.empty() ? Bytes{} : writes.back(); }

  std::vector<Bytes> writes;
  bool failOpen = false;

 private:
  ui::Host& host_;
  bool open_ = true;
  std::uint32_t port_ = 1;
  NotifyTarget notify_ = 0;
  ReceivePosition delivered_ = 0;
  ReceivePosition writeMark_ = 0;
};

}  // namespace trainradio::testing
