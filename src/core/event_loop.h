#pragma once
// The thread that runs a program's handlers, as code without windows sees it:
// tasks handed over from other threads, one-shot timers on the loop's clock,
// and watches of file descriptors. The program's loop is the Qt one, the
// command line blocks in poll, and tests run the headless host's virtual
// clock; code on top (the radio session) works on any of them.
//
// "Loop thread" below is the thread that runs the loop. Every task, timer and
// watch callback runs there, one at a time, never inside another call of the
// loop's own functions (Post, StartTimer, ... never run a task themselves).

#include <chrono>
#include <cstdint>
#include <functional>

#include "core/local_time.h"

namespace trainradio {

class EventLoop {
 public:
  using Clock = std::chrono::steady_clock;
  using TimePoint = Clock::time_point;
  using Task = std::function<void()>;
  using TimerId = std::uint64_t;  // 0 is never an id
  using WatchId = std::uint64_t;  // 0 is never an id

  virtual ~EventLoop() = default;

  // Thread-safe. `task` runs on the loop thread after every task posted
  // before it (also those posted from other threads before this call returned).
  virtual void Post(Task task) = 0;

  // Loop thread. `task` runs once when Now() has reached `due`; a due time
  // already past runs it in the loop's next turn. Timers due at the same time
  // run in the order they were started.
  virtual TimerId StartTimer(TimePoint due, Task task) = 0;
  // Loop thread. Ids that are unknown, stopped or have fired are ignored.
  virtual void StopTimer(TimerId id) = 0;

  // Loop thread. `ready` runs on the loop thread each time the loop finds
  // `fd` readable (level-triggered: it must read what made it so), until
  // EndWatch. The descriptor stays the caller's; it must outlive the watch.
  // 0 when `fd` is negative or `ready` empty.
  virtual WatchId WatchReadable(int fd, Task ready) = 0;
  // Loop thread. Unknown ids are ignored; a watch ended inside its own
  // callback is not called again.
  virtual void EndWatch(WatchId id) = 0;

  // Thread-safe. The loop's clock; never goes back.
  virtual TimePoint Now() const = 0;
  // Thread-safe. The local calendar time at `when` of this loop's clock
  // (also for a moment still to come).
  virtual LocalTime LocalTimeAt(TimePoint when) const = 0;
  LocalTime LocalNow() const { return LocalTimeAt(Now()); }
};

}  // namespace trainradio
