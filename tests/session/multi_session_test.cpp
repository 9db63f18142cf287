// Several radios at once in one program: four simulated radios on their own
// pseudo-terminals, four sessions with their writer threads on one loop, a
// chain running on each at the same time. Every answer must reach the runner
// that asked its own radio, and each radio must see its own requests in order.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/serial_link.h"
#include "session/blocking_loop.h"
#include "session/chain_runner.h"
#include "session/radio_session.h"
#include "session/version_text.h"
#include "sim/pty_endpoint.h"
#include "sim/radio_model.h"
#include "sim/radio_state.h"

namespace trainradio {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kRadios = 4;
constexpr int kRounds = 4;
// Byte 2 of the common block: the PTT time limit, which each radio is given its own.
constexpr std::size_t kPttByte = 2;

struct Station {
  explicit Station(std::size_t index) : radio(Model(index)) {}
  static sim::RadioModel Model(std::size_t index) {
    sim::RadioState state = sim::DefaultRadioState();
    state.basic.version = "RADIO-" + std::to_string(index);
    return sim::RadioModel(state);
  }

  sim::PtyRadio radio;
  SerialLink link;
  std::unique_ptr<RadioSession> session;
  std::unique_ptr<ChainRunner> runner;
  std::mutex requestsMutex;
  std::vector<std::uint8_t> requests;  // codes the radio received, in order
  std::vector<std::string> versionsRead;
  std::vector<std::uint8_t> pttRead;
  int rounds = 0;
  bool failed = false;
};

// A read of the version, a write of the common block with this station's own
// value, its read-back, and a frequency read after the line's 100 ms pause.
Chain RoundOf(Station& s, std::uint8_t ptt, std::function<void()> next) {
  Chain chain;
  ChainStep version{.request = 0x99, .payload = [] { return Bytes{0x00, 0x01}; }, .response = 0x9A};
  version.onAnswer = [&s](const CheckedFrame& f) { s.versionsRead.push_back(VersionText(FrameBytes(f))); };
  ChainStep write{.request = 0x20, .response = 0x21};
  write.payload = [ptt] {
    Bytes payload = {0x00, 0x01, 0x3C, 0x00, 0xCF, 0x22, 0x44, 0xCC, 0x03, 0x00, 0x22, 0x00};
    payload[kPttByte] = ptt;
    return payload;
  };
  ChainStep readBack{.request = 0x22, .response = 0x23};
  readBack.onAnswer = [&s](const CheckedFrame& f) { s.pttRead.push_back(f.ComRece[frame::kOffsetPayload + kPttByte]); };
  ChainStep frequencies{.request = 0x16, .payload = [] { return Bytes{0x00, 0x01}; }, .response = 0x17};
  frequencies.pauseBeforeMs = 100;
  chain.steps = {version, write, readBack, frequencies};
  chain.onEnd = [&s, next = std::move(next)](const ChainEnd& end) {
    if (end.kind != ChainEndKind::kDone) {
      s.failed = true;
      return;
    }
    ++s.rounds;
    next();
  };
  return chain;
}

TEST(MultiSessionTest, FourRadiosAtOnceEachAnswerReachesItsOwnRunner) {
  BlockingLoop loop;
  std::array<std::unique_ptr<Station>, kRadios> stations;
  for (std::size_t i = 0; i < kRadios; ++i) {
    stations[i] = std::make_unique<Station>(i);
    Station& s = *stations[i];
    s.radio.SetTrafficLog([&s](const sim::TrafficEvent& e) {
      if (e.kind != sim::TrafficEvent::Kind::kRequest || e.bytes.size() <= frame::kOffsetCode) return;
      std::lock_guard lock(s.requestsMutex);
      s.requests.push_back(e.bytes[frame::kOffsetCode]);
    });
    ASSERT_TRUE(s.radio.Start()) << s.radio.ErrorText();
    s.link.Mapping().SetOverride(1, s.radio.SlavePath());
    s.session = std::make_unique<RadioSession>(loop, s.link, LineDriver::kWriterThread);
    s.runner = std::make_unique<ChainRunner>(*s.session);
    s.session->SetReceivers([&s] { return std::vector<ChainRunner*>{s.runner.get()}; });
    ASSERT_TRUE(s.session->Open(1, 9600)) << s.link.LastFailureText();
  }
  // Each station starts its next round when the one before ends: the four
  // lines run side by side, their reads and writes interleaved on the loop.
  std::array<std::function<void()>, kRadios> nextRound;
  for (std::size_t i = 0; i < kRadios; ++i) {
    Station& s = *stations[i];
    nextRound[i] = [&s, &next = nextRound[i], i] {
      if (s.rounds == kRounds) return;
      const auto ptt = static_cast<std::uint8_t>(10 + 10 * i + static_cast<std::size_t>(s.rounds));
      EXPECT_EQ(s.runner->Run(RoundOf(s, ptt, next)), ChainRunner::Start::kStarted);
    };
  }
  for (auto& start : nextRound) start();
  const bool done = loop.RunUntil(
      [&] {
        for (const auto& s : stations) {
          if (s->failed || s->rounds < kRounds) return s->failed;
        }
        return true;
      },
      60s);
  ASSERT_TRUE(done);
  for (std::size_t i = 0; i < kRadios; ++i) {
    SCOPED_TRACE("radio " + std::to_string(i));
    Station& s = *stations[i];
    EXPECT_FALSE(s.failed);
    EXPECT_EQ(s.rounds, kRounds);
    EXPECT_EQ(s.versionsRead, std::vector<std::string>(kRounds, "RADIO-" + std::to_string(i)));
    std::vector<std::uint8_t> written;
    for (int r = 0; r < kRounds; ++r) written.push_back(static_cast<std::uint8_t>(10 + 10 * i + static_cast<std::size_t>(r)));
    EXPECT_EQ(s.pttRead, written) << "each read-back shows what this station wrote to its own radio";
    s.session->Close();
    std::lock_guard lock(s.requestsMutex);
    std::vector<std::uint8_t> expected;
    for (int r = 0; r < kRounds; ++r) expected.insert(expected.end(), {0x99, 0x20, 0x22, 0x16});
    EXPECT_EQ(s.requests, expected);
  }
  for (auto& s : stations) {
    s->runner.reset();
    s->session.reset();
    s->radio.Stop();
  }
}

}  // namespace
}  // namespace trainradio
