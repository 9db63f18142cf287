#pragma once
// The terminal-settings container on a headless host with a recording link.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "exchange/program_state.h"
#include "support/fake_link.h"
#include "terminal/basic_info_page.h"
#include "terminal/terminal_frame_router.h"
#include "ui/headless_host.h"

namespace trainradio::testing {

// Also notes the virtual time of every write.
class TimedLink : public FakeLink {
 public:
  explicit TimedLink(ui::HeadlessHost& host) : FakeLink(host), clock_(host) {}
  std::size_t Write(const std::uint8_t* bytes, std::size_t count) override {
    writeTimes.push_back(clock_.NowMilliseconds());
    return FakeLink::Write(bytes, count);
  }
  std::vector<std::uint64_t> writeTimes;

 private:
  ui::HeadlessHost& clock_;
};

struct LogEntry {
  std::uint8_t protocol;
  std::string text;
};

// Records what reaches a page's decoder.
class RecordingDecoder : public TerminalResponseDecoder {
 public:
  void DecodeResponse(const CheckedFrame& frame) override { frames.push_back(frame); }
  std::vector<CheckedFrame> frames;
};

// Link, state and the captured log and status texts of a page test.
class PageFixtureBase {
 public:
  PageFixtureBase() : link(host), state(host, link) {
    state.AppendLog = [this](std::uint8_t p, const std::string& t) { log.push_back({p, t}); };
    state.SetStatusText = [this](int part, const std::string& t) {
      status[part] = t;
      statusHistory.push_back({part, t});
    };
  }

  // Delivers a response frame and handles it.
  void Respond(std::uint8_t code, const Bytes& payload = {}) {
    link.Deliver(FakeLink::Response(code, payload));
    host.Pump();
  }
  void DeliverRaw(const Bytes& bytes) {
    link.Deliver(bytes);
    host.Pump();
  }

  std::vector<std::uint8_t> WrittenCodes() const {
    std::vector<std::uint8_t> codes;
    for (const auto& w : link.writes) codes.push_back(w.size() > 3 ? w[3] : 0);
    return codes;
  }

  bool Logged(const std::string& text) const {
    for (const auto& e : log) {
      if (e.text == text) return true;
    }
    return false;
  }

  ui::HeadlessHost host;
  TimedLink link;
  ProgramState state;
  std::vector<LogEntry> log;
  std::map<int, std::string> status;
  std::vector<std::pair<int, std::string>> statusHistory;
};

// The basic page alone: frames reach it through the same check and routing as
// in the container, with a recording stand-in for the user page.
class BasicPageFixture : public PageFixtureBase {
 public:
  BasicPageFixture() : basicPage(state), receiver(basicPage, state) {
    basicPage.OnMessage(ui::kWmFrameReceived, [this](const ui::Message& m) -> std::int64_t {
      RouteTerminalFrame(receiver, state, m, basicPage, userStandIn);
      return 0;
    });
    basicPage.Create(nullptr);
    basicPage.Show(true);
    link.SetNotifyWindow(basicPage.handle());
  }
  BasicInfoPage& page() { return basicPage; }

  BasicInfoPage basicPage;
  CommandExchange receiver;
  RecordingDecoder userStandIn;
};

// A 0x23 payload (bytes 4 to 15) with the given fields.
inline Bytes CommonBlock(std::uint8_t ptt, std::uint8_t sleep, std::uint8_t flags, std::uint8_t power,
                         std::uint8_t rate, std::uint8_t parity, std::uint8_t dataBits, std::uint8_t stopBits,
                         std::uint8_t airSpeed) {
  return {0x00, 0x01, ptt, sleep, flags, power, rate, parity, dataBits, stopBits, airSpeed, 0x00};
}

}  // namespace trainradio::testing
