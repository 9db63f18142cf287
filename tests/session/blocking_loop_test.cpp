/*
 * Tests BlockingLoop, an EventLoop that runs posted tasks, timers and readable-descriptor watches
 * on the thread that calls RunUntil. Each test queues work, calls RunUntil with a done predicate
 * and a time limit, then checks what ran and in which order. RunUntil returns true once done holds
 * and false when the limit passes first. Tasks posted from other threads also wake a loop that is
 * waiting.
 */
#include "session/blocking_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/unique_fd.h"

namespace trainradio {
namespace {

using namespace std::chrono_literals;

// Two threads post 200 tasks each at the same time. The vector is changed only by the tasks, which
// run inside RunUntil on this thread.
TEST(BlockingLoopTest, TasksRunInPostOrderAlsoWhenPostedFromOtherThreads) {
  BlockingLoop loop;
  std::vector<int> seen;
  std::thread a([&] {
    for (int i = 0; i < 200; ++i) loop.Post([&seen, i] { seen.push_back(i); });
  });
  std::thread b([&] {
    for (int i = 1000; i < 1200; ++i) loop.Post([&seen, i] { seen.push_back(i); });
  });
  // 400 means every post from both threads has run. The threads are joined only afterwards,
  // because they may still be returning from their last Post.
  EXPECT_TRUE(loop.RunUntil([&] { return seen.size() == 400; }, 10s));
  a.join();
  b.join();
  // Each thread's tasks keep their order among themselves.
  int lastA = -1, lastB = 999;
  for (const int v : seen) {
    // Values below 1000 came from thread a and the rest from thread b. Each value must exceed the
    // last one from the same thread, but how the two threads interleave is not checked.
    int& last = v < 1000 ? lastA : lastB;
    EXPECT_GT(v, last);
    last = v;
  }
}

// The first task tells the poster the loop is running. The poster's task must then wake a loop
// blocked in its wait, well before the 30 s limit.
TEST(BlockingLoopTest, APostFromAnotherThreadWakesALoopThatIsWaiting) {
  BlockingLoop loop;
  std::atomic<bool> waiting{false};
  bool done = false;
  std::thread poster([&] {
    while (!waiting.load()) std::this_thread::yield();
    std::this_thread::sleep_for(20ms);  // let the loop reach poll
    loop.Post([&] { done = true; });
  });
  loop.Post([&] { waiting = true; });
  EXPECT_TRUE(loop.RunUntil([&] { return done; }, 30s));
  poster.join();
}

TEST(BlockingLoopTest, DoneIsLookedAtAfterEveryTaskAndTheRestWaitsInOrder) {
  BlockingLoop loop;
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) loop.Post([&seen, i] { seen.push_back(i); });
  // Done is checked after every task, so RunUntil stops with tasks 2 and 3 still queued. The next
  // RunUntil runs them before the 9 posted later.
  EXPECT_TRUE(loop.RunUntil([&] { return seen.size() == 2; }, 1s));
  EXPECT_EQ(seen, (std::vector<int>{0, 1}));
  loop.Post([&seen] { seen.push_back(9); });
  EXPECT_TRUE(loop.RunUntil([&] { return seen.size() == 5; }, 1s));
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 9}));
}

TEST(BlockingLoopTest, TimersFireByDueTimeThenStartOrderAndStoppedOnesNever) {
  BlockingLoop loop;
  std::vector<std::string> fired;
  // Firing order is by due time, and timers with equal due times fire in start order. A stopped
  // timer never fires, and stopping the unknown id 777 changes nothing. A due time already in the
  // past fires first.
  const auto due = loop.Now() + 30ms;
  loop.StartTimer(due + 10ms, [&] { fired.push_back("late"); });
  loop.StartTimer(due, [&] { fired.push_back("first of two"); });
  loop.StartTimer(due, [&] { fired.push_back("second of two"); });
  const EventLoop::TimerId stopped = loop.StartTimer(due - 20ms, [&] { fired.push_back("stopped"); });
  loop.StopTimer(stopped);
  loop.StopTimer(777);
  loop.StartTimer(loop.Now() - 1s, [&] { fired.push_back("already due"); });
  EXPECT_TRUE(loop.RunUntil([&] { return fired.size() == 4; }, 10s));
  // The loop's clock must have reached the latest due time.
  EXPECT_GE(loop.Now(), due + 10ms);
  EXPECT_EQ(fired, (std::vector<std::string>{"already due", "first of two", "second of two", "late"}));
}

TEST(BlockingLoopTest, RunUntilGivesUpAfterTheLimitWithDoneFalse) {
  BlockingLoop loop;
  const auto start = loop.Now();
  // The done predicate never holds, so RunUntil returns false only after at least the 30 ms limit.
  EXPECT_FALSE(loop.RunUntil([] { return false; }, 30ms));
  EXPECT_GE(loop.Now() - start, 30ms);
}

TEST(BlockingLoopTest, AWatchRunsWhileItsDescriptorIsReadableAndEndsInsideItsCallback) {
  BlockingLoop loop;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  UniqueFd readEnd(fds[0]), writeEnd(fds[1]);
  std::string read;
  EventLoop::WatchId watch = 0;
  // `watch` is captured by reference so the callback sees the id assigned when WatchReadable
  // returns. Each call reads one byte, and reading '.' ends the watch from inside its own
  // callback.
  watch = loop.WatchReadable(readEnd.get(), [&] {
    char byte = 0;
    ASSERT_EQ(::read(readEnd.get(), &byte, 1), 1);
    read += byte;
    if (byte == '.') loop.EndWatch(watch);
  });
  ASSERT_NE(watch, 0u);
  ASSERT_EQ(::write(writeEnd.get(), "ab.c", 4), 4);
  EXPECT_TRUE(loop.RunUntil([&] { return read == "ab."; }, 10s));
  // Another 30 ms of running shows the ended watch is not called again, although 'c' still waits
  // in the pipe.
  EXPECT_FALSE(loop.RunUntil([] { return false; }, 30ms));
  EXPECT_EQ(read, "ab.") << "the watch ended: 'c' stays unread";
  // A negative descriptor or an empty callback is refused with id 0.
  EXPECT_EQ(loop.WatchReadable(-1, [] {}), 0u);
  EXPECT_EQ(loop.WatchReadable(readEnd.get(), {}), 0u);
}

TEST(BlockingLoopTest, LocalTimeAtASecondFromNowIsASecondLater) {
  BlockingLoop loop;
  const EventLoop::TimePoint at = loop.Now();
  const LocalTime now = loop.LocalTimeAt(at);
  const LocalTime later = loop.LocalTimeAt(at + 1s);
  const auto msOf = [](const LocalTime& t) {
    return ((t.hour * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
  };
  // Milliseconds since midnight. Adding a day before the modulo handles crossing midnight, e.g.
  // now 23:59:59.500 = 86399500 and later 00:00:00.510 = 510 gives (510 − 86399500 + 86400000) %
  // 86400000 = 1010.
  const int apart = (msOf(later) - msOf(now) + 86400000) % 86400000;
  EXPECT_GE(apart, 1000);
  EXPECT_LT(apart, 1100) << "only the time between the two calls adds to the second";
  EXPECT_GE(now.year, 2024);
}

}  // namespace
}  // namespace trainradio
