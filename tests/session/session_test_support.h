#pragma once
// A radio session on the headless host's virtual clock with a fake link: the
// line's pauses are timers of the host, so every write time is known. Keeps
// every event the session publishes.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "session/chain_runner.h"
#include "session/radio_session.h"
#include "support/fake_link.h"
#include "ui/headless_host.h"

namespace trainradio::testing {

// Keeps every event, and optionally acts on each.
class EventLog final : public FrameObserver {
 public:
  void OnFrameEvent(const FrameEvent& event) override {
    events.push_back(event);
    if (onEvent) onEvent(event);
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const FrameEvent& e : events) texts.push_back(e.text);
    return texts;
  }
  const FrameEvent& last() const { return events.back(); }
  std::vector<FrameEvent> events;
  std::function<void(const FrameEvent&)> onEvent;
};

// Also notes the virtual time of every write.
class ClockedLink : public FakeLink {
 public:
  explicit ClockedLink(ui::HeadlessHost& host) : host_(host) {}
  std::size_t Write(const std::uint8_t* bytes, std::size_t count) override {
    writeTimes.push_back(host_.NowMilliseconds());
    return FakeLink::Write(bytes, count);
  }
  std::vector<std::uint64_t> writeTimes;

 private:
  ui::HeadlessHost& host_;
};

class SessionFixture {
 public:
  explicit SessionFixture(LineTiming timing = {})
      : session(host.eventLoop(), link, LineDriver::kLoopTimers, timing) {
    subscription_ = session.Subscribe(log);
    session.Open(1, 9600);
  }
  ~SessionFixture() { session.Unsubscribe(subscription_); }

  // A frame from the radio, taken by the session at once.
  void Deliver(const Bytes& bytes) {
    link.Deliver(bytes);
    host.Pump();
  }
  void Answer(std::uint8_t code, const Bytes& payload = {0x00, 0x01}) { Deliver(FakeLink::Response(code, payload)); }

  std::vector<std::uint8_t> WrittenCodes() const {
    std::vector<std::uint8_t> codes;
    for (const Bytes& w : link.writes) codes.push_back(w.size() > 3 ? w[frame::kOffsetCode] : 0);
    return codes;
  }

  ui::HeadlessHost host;
  ClockedLink link{host};
  RadioSession session;
  EventLog log;

 private:
  int subscription_ = 0;
};

}  // namespace trainradio::testing
