/*
 * Runs a PtyRadio, which serves a RadioModel over a pseudo-terminal, and talks to it through the
 * slave side as an application would. The fixture opens the slave in raw, non-blocking mode,
 * writes request frames and reads responses against a deadline. A traffic log callback counts
 * requests and discards under a mutex, so tests can wait until the radio has seen something before
 * they go on. Parameterised cases and single tests set FaultPlan options and check how each fault
 * shows on the line, along with hang-up, stop and timing behaviour.
 */
#include "sim/pty_endpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>

#include "sim/sim_test_util.h"

namespace trainradio::sim {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::HexBytes;
using test::ToHex;

const Bytes kReadVersion = HexBytes("96 05 80 99 00 01 8B");
const Bytes kReadCommon = HexBytes("96 03 80 22 37");
const Bytes kReadGroup1 = HexBytes("96 05 80 16 00 01 04");

// The first response a fresh default model gives, or empty if it gives none; it matches the served
// answer only while the radio under test is still in its default state.
Bytes ExpectedAnswer(const Bytes& request) {
  RadioModel fresh;
  auto responses = fresh.Handle(request);
  return responses.empty() ? Bytes{} : responses.front();
}

class PtyRadioTest : public ::testing::Test {
 protected:
  // prepare runs on the radio before Start, so any listener it sets is in place before the first
  // request is served.
  void StartRadio(PtyOptions options = {}, const std::function<void(PtyRadio&)>& prepare = {}) {
    radio_ = std::make_unique<PtyRadio>(RadioModel{}, options);
    if (prepare) prepare(*radio_);
    // The counters are touched only under mutex_, and every event wakes all waiters, each of which
    // rechecks its own condition.
    radio_->SetTrafficLog([this](const TrafficEvent& e) {
      std::lock_guard lock(mutex_);
      if (e.kind == TrafficEvent::Kind::kRequest) ++requests_;
      if (e.kind == TrafficEvent::Kind::kDiscarded) ++discards_;
      seen_.notify_all();
    });
    ASSERT_TRUE(radio_->Start()) << radio_->ErrorText();
    ASSERT_FALSE(radio_->SlavePath().empty());
    fd_ = ::open(radio_->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd_, 0);
    // cfmakeraw turns off echo and the line discipline's byte translation, so the bytes written
    // and read are exactly the frame bytes.
    termios t{};
    ASSERT_EQ(::tcgetattr(fd_, &t), 0);
    ::cfmakeraw(&t);
    ASSERT_EQ(::tcsetattr(fd_, TCSANOW, &t), 0);
  }

  void TearDown() override {
    // Either may be unset when StartRadio failed partway, hence both checks.
    if (fd_ >= 0) ::close(fd_);
    if (radio_) radio_->Stop();
  }

  void Send(const Bytes& bytes) {
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Reads until `count` bytes came or `timeout` passed; `lastAt` gets the time
  // the last byte arrived.
  Bytes Read(std::size_t count, std::chrono::milliseconds timeout, Clock::time_point* lastAt = nullptr,
             Clock::time_point* firstAt = nullptr) {
    Bytes out;
    const auto deadline = Clock::now() + timeout;
    while (out.size() < count) {
      // The remaining time is truncated to whole milliseconds, so the poll below gets one more;
      // otherwise a remainder under 1 ms would become a zero timeout and the loop would spin until
      // the deadline.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left <= 0ms) break;
      pollfd p{fd_, POLLIN, 0};
      // A timeout or an interrupted poll goes round again, and the deadline check above ends the
      // loop.
      if (::poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
      std::uint8_t buffer[512];
      // Never asks for more than the bytes still wanted, so bytes behind the expected ones stay on
      // the line for the next Read.
      const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, count - out.size()));
      // Zero or an error, such as EAGAIN on the non-blocking descriptor or a closed line, ends the
      // read with whatever came so far.
      if (n <= 0) break;
      if (out.empty() && firstAt) *firstAt = Clock::now();
      out.insert(out.end(), buffer, buffer + n);
      if (lastAt) *lastAt = Clock::now();
    }
    return out;
  }

  bool WaitForRequests(int count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // wait_for with a predicate checks it first, so events logged before the call count, and
    // returns whether the count was reached before the timeout.
    return seen_.wait_for(lock, timeout, [&] { return requests_ >= count; });
  }
  bool WaitForDiscards(int count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return seen_.wait_for(lock, timeout, [&] { return discards_ >= count; });
  }

  // Reads exactly the expected bytes, then makes sure no more follow soon.
  void ExpectLine(const Bytes& expected) {
    EXPECT_EQ(ToHex(Read(expected.size(), 2s)), ToHex(expected));
    // A one-byte read within 100 ms catches any second response or trailing noise.
    EXPECT_EQ(ToHex(Read(1, 100ms)), "") << "unexpected bytes behind the response";
  }

  std::unique_ptr<PtyRadio> radio_;
  int fd_ = -1;
  std::mutex mutex_;
  std::condition_variable seen_;
  // Counts of request and discard events from the traffic log; they only grow, are guarded by
  // mutex_ and are signalled through seen_.
  int requests_ = 0;
  int discards_ = 0;
};

TEST_F(PtyRadioTest, AnswersARequestWrittenToTheSlave) {
  StartRadio();
  Send(kReadVersion);
  ExpectLine(ExpectedAnswer(kReadVersion));
}

TEST_F(PtyRadioTest, ServesAgainAfterTheApplicationReopensTheLine) {
  StartRadio();
  ::close(fd_);
  // Closing the slave and opening it again is what an application does when it restarts; the radio
  // must keep serving and must not report a hang-up.
  fd_ = ::open(radio_->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd_, 0);
  Send(kReadVersion);
  ExpectLine(ExpectedAnswer(kReadVersion));
  EXPECT_FALSE(radio_->HungUp());
}

TEST_F(PtyRadioTest, WritesChangeTheServedStateAndReachTheListener) {
  std::atomic<int> saves{0};
  StartRadio({}, [&](PtyRadio& radio) {
    radio.SetStateListener([&](const RadioState& s) {
      // Only states with manualPower 0x00 are counted, the value the write below sets.
      if (s.basic.manualPower == 0x00) ++saves;
    });
  });
  Send(kReadCommon);
  // 17 bytes is the whole common-settings answer.
  EXPECT_EQ(Read(17, 2s).size(), 17u);
  EXPECT_EQ(saves.load(), 0) << "reads change nothing";
  Send(HexBytes("96 06 80 78 00 00 00 68"));
  EXPECT_EQ(ToHex(Read(7, 2s)), ToHex(HexBytes("96 05 80 79 00 00 6A")));
  // The listener runs once the response is out; the next answer comes after it.
  Send(kReadCommon);
  EXPECT_EQ(Read(17, 2s).size(), 17u);
  EXPECT_EQ(saves.load(), 1);
  EXPECT_EQ(radio_->StateSnapshot().basic.manualPower, 0x00);
  // One write leaves the model's Revision at 1, and WithModel hands back what the callable
  // returns.
  EXPECT_EQ(radio_->WithModel([](RadioModel& m) { return m.Revision(); }), 1u);
}

TEST_F(PtyRadioTest, BadRequestsGetNoAnswer) {
  StartRadio();
  // Both bad frames go out before the good one, and ExpectLine then shows that neither got an
  // answer.
  Send(HexBytes("96 05 80 99 00 01 8A"));              // wrong check
  Send(ShortFrame::Build(0x42, HexBytes("00 01")));   // unknown code
  Send(kReadCommon);
  ExpectLine(ExpectedAnswer(kReadCommon));
}

TEST_F(PtyRadioTest, ResynchronisesOnGarbage) {
  StartRadio();
  Send(test::Cat(HexBytes("00 FF 96 96"), kReadVersion));
  ExpectLine(ExpectedAnswer(kReadVersion));
  // An unfinished frame is dropped once the line is quiet, and the next one served.
  Send(HexBytes("96 05 80"));
  // Waiting for the discard keeps kReadCommon from arriving while the unfinished frame is still
  // pending, where its bytes would be taken as the rest of that frame.
  ASSERT_TRUE(WaitForDiscards(2, 2s));
  Send(kReadCommon);
  ExpectLine(ExpectedAnswer(kReadCommon));
}

struct LineFaultCase {
  const char* name;
  FaultPlan plan;
  Bytes expected;  // bytes on the line for kReadCommon, then kReadVersion
};
void PrintTo(const LineFaultCase& c, std::ostream* os) { *os << c.name; }

// A captureless lambda converts to this function pointer, so each case can set just its own fields
// inside one expression.
FaultPlan Plan(void (*set)(FaultPlan&)) {
  FaultPlan p;
  set(p);
  return p;
}

class PtyRadioFaults : public PtyRadioTest, public ::testing::WithParamInterface<LineFaultCase> {};

TEST_P(PtyRadioFaults, AppearOnTheLine) {
  const LineFaultCase& c = GetParam();
  PtyOptions options;
  options.faults = c.plan;
  StartRadio(options);
  Send(kReadCommon);
  // Waiting until the first request is logged keeps the two requests apart, so the fault lands on
  // the kReadCommon answer and kReadVersion is answered plainly.
  ASSERT_TRUE(WaitForRequests(1, 2s));
  Send(kReadVersion);
  ExpectLine(c.expected);
}

Bytes Corrupted(Bytes frame) {
  frame.back() ^= 0x01;
  return frame;
}

// Each expected line is built from the clean answers: Drop leaves only the version answer, Corrupt
// flips the lowest bit of the common answer's last byte, Noise puts the default FaultPlan noise in
// front of it, and LongEc rewrites it with ToLongFrame. In LongEc the comma operator sets both
// fields in one statement.
INSTANTIATE_TEST_SUITE_P(
    Faults, PtyRadioFaults,
    ::testing::Values(
        LineFaultCase{"Drop", Plan([](FaultPlan& p) { p.dropNext = 1; }), ExpectedAnswer(kReadVersion)},
        LineFaultCase{"Corrupt", Plan([](FaultPlan& p) { p.corruptNext = 1; }),
                      test::Cat(Corrupted(ExpectedAnswer(kReadCommon)), ExpectedAnswer(kReadVersion))},
        LineFaultCase{"Noise", Plan([](FaultPlan& p) { p.noiseNext = 1; }),
                      test::Cat(test::Cat(FaultPlan{}.noise, ExpectedAnswer(kReadCommon)),
                                ExpectedAnswer(kReadVersion))},
        LineFaultCase{"LongEc", Plan([](FaultPlan& p) { p.longNext = 1, p.longForm = LongForm::kEc; }),
                      test::Cat(ToLongFrame(ExpectedAnswer(kReadCommon), LongForm::kEc),
                                ExpectedAnswer(kReadVersion))}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(PtyRadioTest, SplitResponseArrivesInTwoPartsWithAPause) {
  PtyOptions options;
  options.faults.splitNext = 1;
  options.faults.splitPause = 400ms;
  StartRadio(options);
  Send(kReadGroup1);
  const Bytes expected = ExpectedAnswer(kReadGroup1);
  // 200 ms ends well inside the 400 ms pause, so only the first part is read; for the 103-byte
  // group answer that is 103 / 2 = 51 bytes.
  const Bytes first = Read(expected.size(), 200ms);
  EXPECT_EQ(first.size(), expected.size() / 2);
  // The rest is asked for by its exact size, so nothing beyond the response is taken.
  const Bytes rest = Read(expected.size() - first.size(), 2s);
  EXPECT_EQ(ToHex(test::Cat(first, rest)), ToHex(expected));
}

TEST_F(PtyRadioTest, DelayedResponseComesLate) {
  PtyOptions options;
  options.faults.delayNext = 1;
  options.faults.delay = 300ms;
  StartRadio(options);
  const auto sent = Clock::now();
  Send(kReadCommon);
  Clock::time_point last;
  EXPECT_EQ(ToHex(Read(17, 3s, &last)), ToHex(ExpectedAnswer(kReadCommon)));
  // The last byte arrives no sooner than the configured delay after sending.
  EXPECT_GE(last - sent, 300ms);
}

TEST_F(PtyRadioTest, StopReturnsPromptlyDuringADelay) {
  PtyOptions options;
  options.faults.delayNext = 1;
  // A 60 s delay is far beyond the 2 s allowed below, so Stop has to end the wait instead of
  // sitting it out.
  options.faults.delay = 60s;
  StartRadio(options);
  Send(kReadCommon);
  ASSERT_TRUE(WaitForRequests(1, 2s));
  const auto before = Clock::now();
  radio_->Stop();
  EXPECT_LT(Clock::now() - before, 2s);
}

TEST_F(PtyRadioTest, HangUpFaultClosesTheLine) {
  PtyOptions options;
  // The first request is answered, and the line is closed instead of answering the second.
  options.faults.hangUpAfter = 1;
  StartRadio(options);
  Send(kReadCommon);
  EXPECT_EQ(Read(17, 2s).size(), 17u);
  Send(kReadVersion);
  pollfd p{fd_, POLLIN, 0};
  // poll reports POLLHUP on the slave once the radio's side is closed, even though there is
  // nothing to read.
  ASSERT_EQ(::poll(&p, 1, 2000), 1);
  EXPECT_TRUE(p.revents & POLLHUP);
  EXPECT_TRUE(radio_->HungUp());
  // Stop after a hang-up, called twice, must return cleanly both times.
  radio_->Stop();
  radio_->Stop();
}

TEST_F(PtyRadioTest, HangUpOnRequest) {
  StartRadio();
  // HangUp works on a running radio with no request at all, and HungUp stays true after Stop.
  radio_->HangUp();
  pollfd p{fd_, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 2000), 1);
  EXPECT_TRUE(p.revents & POLLHUP);
  radio_->Stop();
  EXPECT_TRUE(radio_->HungUp());
}

TEST_F(PtyRadioTest, FaultsCanBeChangedWhileServing) {
  StartRadio();
  FaultPlan plan;
  plan.corruptNext = 1;
  radio_->SetFaults(plan);
  Send(kReadCommon);
  const Bytes bad = Read(17, 2s);
  ASSERT_EQ(bad.size(), 17u);
  // The first answer fails VerifyFrame and the second passes, so corruptNext set through SetFaults
  // touched exactly one response.
  EXPECT_FALSE(VerifyFrame(bad, bad.size()));
  Send(kReadCommon);
  const Bytes good = Read(17, 2s);
  EXPECT_TRUE(VerifyFrame(good, good.size()));
}

TEST_F(PtyRadioTest, WireTimingSpreadsTheResponseOverItsLineTime) {
  PtyOptions options;
  options.wireTiming = true;
  options.baud = 9600;
  StartRadio(options);
  const auto sent = Clock::now();
  Send(kReadGroup1);
  Clock::time_point last;
  // 103 bytes is the whole group read answer.
  const Bytes got = Read(103, 3s, &last);
  EXPECT_EQ(ToHex(got), ToHex(ExpectedAnswer(kReadGroup1)));
  // Request and response on the line: (7 + 103) bytes of 10 bits at 9600 baud
  // at the least; a loaded machine only makes it later. How evenly the bytes
  // trickle in is measured in bench/sim_wire_timing.
  EXPECT_GE(last - sent, 114ms);
}

TEST(PtyRadio, StopWithoutStartAndTwiceIsSafe) {
  PtyRadio radio;
  radio.Stop();
  EXPECT_TRUE(radio.Start()) << radio.ErrorText();
  // A second Start on a running radio returns false; Stop is allowed before Start and again after
  // it.
  EXPECT_FALSE(radio.Start());
  radio.Stop();
  radio.Stop();
}

}  // namespace
}  // namespace trainradio::sim
