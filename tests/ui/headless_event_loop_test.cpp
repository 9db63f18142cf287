/*
 * Exercises the headless host's event loop, which serves posted tasks, window messages, loop
 * timers, window timers and descriptor watches, driven by Pump, Advance and RunUntil. Most tests
 * use a virtual clock that moves only when Advance or Sleep is called, so deadlines and the clock
 * readings at each firing are exact. The last test uses the real clock with a second thread
 * posting. The fixture creates a child window whose kNote handler logs each message's wParam into
 * order, and the tests compare order with the expected sequence.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>
#include <chrono>
#include <string>
#include <vector>

#include "core/unique_fd.h"
#include "ui/headless_host.h"
#include "ui/window.h"

namespace trainradio::ui {
namespace {

using namespace std::chrono_literals;

DialogTemplate SmallWindow() {
  DialogTemplate t;
  t.id = 950;
  t.kind = DialogKind::kChild;
  return t;
}

// A message id above kWmUser; its handler records wParam, so each posted note shows up by number.
constexpr std::uint32_t kNote = kWmUser + 50;

class HeadlessEventLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.Create(nullptr);
    window.OnMessage(kNote, [this](const Message& m) -> std::int64_t {
      order.push_back("message " + std::to_string(m.wParam));
      return 0;
    });
  }

  HeadlessHost host;
  // Members initialise in declaration order, so host must stay declared before this reference and
  // before window.
  EventLoop& loop = host.eventLoop();
  Window window{host, SmallWindow()};
  std::vector<std::string> order;
};

TEST_F(HeadlessEventLoopTest, TasksAndWindowMessagesRunInTheOrderTheyWerePosted) {
  loop.Post([this] { order.push_back("task 1"); });
  host.Post(window.handle(), {kNote, 2});
  loop.Post([this] {
    order.push_back("task 3");
    // Posted from inside a task: behind what was waiting, in the same pump.
    loop.Post([this] { order.push_back("task 5"); });
  });
  host.Post(window.handle(), {kNote, 4});
  EXPECT_TRUE(order.empty()) << "nothing runs before the test pumps";
  host.Pump();
  EXPECT_EQ(order, (std::vector<std::string>{"task 1", "message 2", "task 3", "message 4", "task 5"}));
}

TEST_F(HeadlessEventLoopTest, LoopTimersAndWindowTimersFireInOneDeadlineOrder) {
  window.OnTimer(7, [this] {
    order.push_back("window " + std::to_string(host.NowMilliseconds()));
    // Killing the timer in its own callback keeps it to one firing; otherwise it would repeat at
    // 40, 60, 80 and 100 ms within this Advance.
    window.KillTimer(7);
  });
  const EventLoop::TimePoint start = loop.Now();
  loop.StartTimer(start + 30ms, [this] { order.push_back("loop b " + std::to_string(host.NowMilliseconds())); });
  window.SetTimer(7, 20);
  loop.StartTimer(start + 20ms, [this] { order.push_back("loop a " + std::to_string(host.NowMilliseconds())); });
  loop.StartTimer(start + 10ms, [this] { order.push_back("loop 0 " + std::to_string(host.NowMilliseconds())); });
  host.Advance(100);
  // At 20 ms the window timer was started first, so it fires first.
  EXPECT_EQ(order, (std::vector<std::string>{"loop 0 10", "window 20", "loop a 20", "loop b 30"}));
  EXPECT_EQ(host.NowMilliseconds(), 100u);
}

TEST_F(HeadlessEventLoopTest, ATimerSeesTheClockAtItsDueTimeAndAStoppedOneNeverFires) {
  const EventLoop::TimePoint due = loop.Now() + 2000ms;
  EventLoop::TimePoint seen{};
  loop.StartTimer(due, [&] { seen = loop.Now(); });
  // This timer would fire at 1000 ms; stopping it before any Advance is why order stays empty.
  const EventLoop::TimerId stopped = loop.StartTimer(due - 1000ms, [this] { order.push_back("stopped"); });
  loop.StopTimer(stopped);
  loop.StopTimer(stopped);  // again: ignored
  loop.StopTimer(12345);    // unknown: ignored
  // 1999 ms is one short of the 2000 ms deadline, so the first timer has not fired yet.
  host.Advance(1999);
  EXPECT_EQ(seen, EventLoop::TimePoint{});
  host.Advance(1);
  // The callback read loop.Now() equal to the deadline itself.
  EXPECT_EQ(seen, due);
  EXPECT_TRUE(order.empty());
}

TEST_F(HeadlessEventLoopTest, ATimerDueAlreadyFiresAtTheNextAdvanceNotWhenStarted) {
  bool fired = false;
  // The deadline is 5 ms in the past. StartTimer only schedules it, and the next Advance, even by
  // zero, fires it.
  loop.StartTimer(loop.Now() - 5ms, [&] { fired = true; });
  EXPECT_FALSE(fired);
  host.Advance(0);
  EXPECT_TRUE(fired);
}

TEST_F(HeadlessEventLoopTest, LocalTimeAtAMomentToComeIsWhatTheHostSaysWhenItComes) {
  // Base 09:30:59.950; 100 ms later the second and the minute roll over to 09:31:00.050, which
  // LocalTimeAt must predict before Advance gets there.
  host.SetLocalTimeBase({2026, 12, 15, 9, 30, 59, 950});
  const LocalTime ahead = loop.LocalTimeAt(loop.Now() + 100ms);
  host.Advance(100);
  const LocalTime now = host.Now();
  EXPECT_EQ(now.minute, 31);
  EXPECT_EQ(now.second, 0);
  EXPECT_EQ(now.millisecond, 50);
  EXPECT_EQ(ahead.minute, now.minute);
  EXPECT_EQ(ahead.second, now.second);
  EXPECT_EQ(ahead.millisecond, now.millisecond);
}

TEST_F(HeadlessEventLoopTest, PumpRunsTheWatchOfAReadableDescriptorUntilItEnds) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  UniqueFd readEnd(fds[0]), writeEnd(fds[1]);
  int calls = 0;
  EventLoop::WatchId watch = 0;
  // watch is captured by reference, so the callback sees the id that is assigned after
  // WatchReadable returns.
  watch = loop.WatchReadable(readEnd.get(), [&] {
    char byte = 0;
    ASSERT_EQ(::read(readEnd.get(), &byte, 1), 1);
    ++calls;
    if (byte == 'x') loop.EndWatch(watch);
  });
  ASSERT_NE(watch, 0u);
  host.Pump();
  EXPECT_EQ(calls, 0) << "nothing to read yet";
  ASSERT_EQ(::write(writeEnd.get(), "a", 1), 1);
  host.Pump();
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(::write(writeEnd.get(), "xy", 2), 2);
  // The first pump reads 'x' and ends the watch; the second finds 'y' still readable but calls
  // nothing.
  host.Pump();
  host.Pump();
  EXPECT_EQ(calls, 2) << "ended inside its own callback, 'y' is left unread";
  // An invalid descriptor is refused with id 0, the value the earlier check rules out for a real
  // watch.
  EXPECT_EQ(loop.WatchReadable(-1, [] {}), 0u);
}

TEST(HeadlessEventLoopRealClockTest, RunUntilServesTasksPostedFromAnotherThread) {
  // Real clock: RunUntil waits for the other thread's posts instead of advancing virtual time.
  HeadlessHost host(HeadlessHost::Clock::kReal);
  EventLoop& loop = host.eventLoop();
  std::vector<int> seen;
  std::thread poster([&loop, &seen] {
    for (int i = 0; i < 50; ++i) loop.Post([&seen, i] { seen.push_back(i); });
  });
  // RunUntil returns true once the predicate holds, which needs all 50 tasks to have run on this
  // thread; 10000 is its time limit.
  EXPECT_TRUE(host.RunUntil([&] { return seen.size() == 50; }, 10000));
  poster.join();
  // A single poster thread posts in sequence, so the tasks must run in that same sequence.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
}

}  // namespace
}  // namespace trainradio::ui
