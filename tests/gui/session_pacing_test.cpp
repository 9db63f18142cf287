// The line's pauses do not hold the window: while a chain of twenty writes
// runs on the program's event loop, the loop goes on serving a timer between
// every two writes, and nothing sleeps on the user-interface thread.

#include <gtest/gtest.h>

#include <QTimer>

#include <atomic>
#include <mutex>
#include <vector>

#include "gui/qt_host.h"
#include "gui_test_support.h"
#include "session/chain_runner.h"
#include "session/radio_session.h"
#include "support/fake_link.h"

namespace trainradio::gui {
namespace {

constexpr int kWrites = 20;

// Counts every pause asked of the user-interface thread.
class CountingHost : public QtHost {
 public:
  void Sleep(int milliseconds) override {
    ++sleeps;
    QtHost::Sleep(milliseconds);
  }
  int sleeps = 0;
};

// Answers every request at once, and notes how many timer ticks the loop had
// served when each write went out (on whichever thread writes).
class AnsweringLink : public trainradio::testing::FakeLink {
 public:
  explicit AnsweringLink(const std::atomic<int>& ticks) : ticks_(ticks) {}
  std::size_t Write(const std::uint8_t* bytes, std::size_t count) override {
    {
      std::lock_guard lock(mutex_);
      ticksAtWrite_.push_back(ticks_.load());
    }
    const std::size_t written = FakeLink::Write(bytes, count);
    Deliver(ShortFrame::Build(static_cast<std::uint8_t>(bytes[frame::kOffsetCode] + 1), Bytes{0x00, 0x01}));
    return written;
  }
  std::vector<int> TicksAtWrite() const {
    std::lock_guard lock(mutex_);
    return ticksAtWrite_;
  }

 private:
  const std::atomic<int>& ticks_;
  mutable std::mutex mutex_;
  std::vector<int> ticksAtWrite_;
};

TEST(SessionPacingTest, TheLoopServesATimerBetweenEveryTwoWritesOfAChain) {
  CountingHost host;
  std::atomic<int> ticks{0};
  AnsweringLink link(ticks);
  RadioSession session(host.eventLoop(), link, LineDriver::kWriterThread);
  ASSERT_TRUE(session.Open(1, 9600));
  ChainRunner runner(session);
  session.SetReceivers([&runner] { return std::vector<ChainRunner*>{&runner}; });

  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
  timer.start(1);

  Chain chain;
  for (int i = 0; i < kWrites; ++i) chain.steps.push_back({.request = 0x22, .response = 0x23});
  bool ended = false;
  chain.onEnd = [&](const ChainEnd& end) {
    EXPECT_EQ(end.kind, ChainEndKind::kDone);
    ended = true;
  };
  ASSERT_EQ(runner.Run(std::move(chain)), ChainRunner::Start::kStarted);
  ASSERT_TRUE(testing::WaitUntil([&] { return ended; }, 20000));
  timer.stop();

  const std::vector<int> seen = link.TicksAtWrite();
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kWrites));
  for (std::size_t i = 1; i < seen.size(); ++i) {
    EXPECT_GT(seen[i], seen[i - 1]) << "no timer tick between write " << i - 1 << " and write " << i;
  }
  EXPECT_EQ(host.sleeps, 0);
  session.Close();
}

}  // namespace
}  // namespace trainradio::gui
