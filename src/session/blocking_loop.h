#pragma once
// An event loop for programs without windows (the command line, tests): the
// thread that calls RunUntil runs tasks, timers and watches, and in between
// blocks in poll on its descriptors, woken by Post from other threads. An
// idle loop uses no CPU: it sleeps until the next timer, a watched
// descriptor or a posted task.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

#include "core/event_loop.h"
#include "core/unique_fd.h"

namespace trainradio {

class BlockingLoop final : public EventLoop {
 public:
  BlockingLoop();
  ~BlockingLoop() override;
  BlockingLoop(const BlockingLoop&) = delete;
  BlockingLoop& operator=(const BlockingLoop&) = delete;

  // The loop thread: runs what is due until `done` holds (looked at after
  // every task, timer and watch callback) or `limit` has passed; returns
  // done(). A signal that interrupts the wait only makes it look at `done`.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

  void Post(Task task) override;
  TimerId StartTimer(TimePoint due, Task task) override;
  void StopTimer(TimerId id) override;
  WatchId WatchReadable(int fd, Task ready) override;
  void EndWatch(WatchId id) override;
  TimePoint Now() const override { return Clock::now(); }
  LocalTime LocalTimeAt(TimePoint when) const override;

 private:
  // Runs the tasks posted so far; true when any ran.
  bool RunPosted(const std::function<bool()>& done, bool& finished);
  // Runs the timers due now, in order; true when any ran.
  bool RunDueTimers(const std::function<bool()>& done, bool& finished);
  // Waits in poll until `deadline` at most; runs the watches found readable.
  void Wait(TimePoint deadline, const std::function<bool()>& done, bool& finished);

  UniqueFd wake_;  // eventfd: a posted task is waiting

  std::mutex postMutex_;
  std::deque<Task> posted_;  // guarded by postMutex_
  bool woken_ = false;       // guarded by postMutex_: the eventfd holds a count

  // Loop thread only. Timers by (due, order started).
  std::map<std::pair<TimePoint, std::uint64_t>, std::pair<TimerId, Task>> timers_;
  std::map<TimerId, std::pair<TimePoint, std::uint64_t>> timerKeys_;
  TimerId nextTimer_ = 1;
  std::uint64_t timerOrder_ = 0;
  std::map<WatchId, std::pair<int, Task>> watches_;
  WatchId nextWatch_ = 1;
};

}  // namespace trainradio
