#pragma once
// A link for page and session tests: records what is written and hands
// frames to the installed sink, as the reader thread would (a session queues
// them into its inbox; the loop takes them at the next pump). Positions count
// the bytes delivered, so a frame delivered before a write lies below that
// write's mark, as it would on a real line.

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/frame.h"
#include "link/link.h"

namespace trainradio::testing {

class FakeLink : public Link {
 public:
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
    writes.emplace_back(bytes, bytes + count);
    return shortWrites ? count - 1 : count;
  }
  ReceivePosition MarkBeforeWrite() override {
    std::lock_guard lock(mutex_);
    return delivered_;
  }
  void SetFrameSink(FrameSink sink) override {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
  }
  void SetLostCallback(LostCallback callback) override {
    std::lock_guard lock(mutex_);
    lost_ = std::move(callback);
  }
  OpenFailure LastFailure() const override { return failOpen ? OpenFailure::kNoDevice : OpenFailure::kNone; }
  std::string LastFailureText() const override { return failOpen ? "串口设备 /dev/fake 不存在" : ""; }
  std::string DevicePath(std::uint32_t dwPort) const override {
    return "/dev/fake" + std::to_string(dwPort);
  }

  // Hands the bytes to the sink as one received frame. Any thread.
  void Deliver(const Bytes& bytes) {
    ReceivedFrame frame;
    std::copy_n(bytes.begin(), std::min(bytes.size(), frame.data.size()), frame.data.begin());
    FrameSink sink;
    {
      std::lock_guard lock(mutex_);
      frame.port = port_;
      frame.position = delivered_;
      delivered_ += bytes.size();
      sink = sink_;
    }
    if (sink) sink(frame);
  }
  // The device went away, as the reader reports it: closed to writes, the
  // lost callback told.
  void Lose(const std::string& reason) {
    LostCallback lost;
    {
      std::lock_guard lock(mutex_);
      lost = lost_;
    }
    open_ = false;
    if (lost) lost(reason);
  }

  // A response ShortFrame with the radio's address byte.
  static Bytes Response(std::uint8_t code, const Bytes& payload = {}) { return ShortFrame::Build(code, payload); }

  Bytes LastWrite() const { return writes.empty() ? Bytes{} : writes.back(); }

  std::vector<Bytes> writes;
  bool failOpen = false;
  // Every write hands the port one byte less than it was given.
  bool shortWrites = false;

 private:
  std::mutex mutex_;
  bool open_ = true;
  std::uint32_t port_ = 1;
  ReceivePosition delivered_ = 0;
  FrameSink sink_;
  LostCallback lost_;
};

}  // namespace trainradio::testing
