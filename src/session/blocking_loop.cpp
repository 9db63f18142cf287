/*
 * Implements BlockingLoop by splitting each turn of RunUntil into three steps: the posted tasks
 * are swapped out under postMutex_ and run, then due timers run in (due, start order), then Wait
 * blocks in poll on the eventfd and every watched descriptor until the earlier of the end and the
 * next timer. Post is the only entry point from other threads. The eventfd is written once per
 * batch of posts, tracked by woken_, and drained when that batch is taken. Timers and watches live
 * in plain maps that only the loop thread touches.
 */
#include "session/blocking_loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <vector>

namespace trainradio {

namespace {

// Without an eventfd (none left to the process) a posted task is seen within this.
constexpr std::chrono::milliseconds kWakeFallback{10};

}  // namespace

// If eventfd fails, wake_ is left negative. Every use checks for that, and Wait then polls at most
// every kWakeFallback instead.
BlockingLoop::BlockingLoop() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

BlockingLoop::~BlockingLoop() = default;

void BlockingLoop::Post(Task task) {
  if (!task) return;
  bool wake = false;
  {
    std::lock_guard lock(postMutex_);
    posted_.push_back(std::move(task));
    // Only the first post since the last drain writes to the eventfd; later posts find woken_ set
    // and rely on the count already there.
    wake = !woken_;
    woken_ = true;
  }
  if (wake && wake_.get() >= 0) {
    const std::uint64_t one = 1;
    // A full counter still wakes the loop; nothing to do about a failure.
    [[maybe_unused]] const ssize_t n = ::write(wake_.get(), &one, sizeof one);
  }
}

EventLoop::TimerId BlockingLoop::StartTimer(TimePoint due, Task task) {
  const TimerId id = nextTimer_++;
  // timerOrder_ breaks ties, so timers with the same due time run in the order they were started,
  // and the map's first entry is always the next to fire.
  const auto key = std::make_pair(due, timerOrder_++);
  timers_[key] = {id, std::move(task)};
  // timerKeys_ maps the id back to its key so StopTimer can erase the timer directly; an unknown
  // or already fired id is ignored.
  timerKeys_[id] = key;
  return id;
}

void BlockingLoop::StopTimer(TimerId id) {
  const auto it = timerKeys_.find(id);
  if (it == timerKeys_.end()) return;
  timers_.erase(it->second);
  timerKeys_.erase(it);
}

EventLoop::WatchId BlockingLoop::WatchReadable(int fd, Task ready) {
  if (fd < 0 || !ready) return 0;
  const WatchId id = nextWatch_++;
  watches_[id] = {fd, std::move(ready)};
  return id;
}

void BlockingLoop::EndWatch(WatchId id) { watches_.erase(id); }

LocalTime BlockingLoop::LocalTimeAt(TimePoint when) const {
  // The steady-clock point becomes wall time through its offset from now: a TimePoint 1500 ms
  // ahead gives system_clock::now() plus 1.5 s, so a change of the wall clock moves the result.
  const auto wall = std::chrono::system_clock::now() +
                    std::chrono::duration_cast<std::chrono::system_clock::duration>(when - Clock::now());
  const std::time_t t = std::chrono::system_clock::to_time_t(wall);
  std::tm tm{};
  localtime_r(&t, &tm);
  // The milliseconds are taken from the same wall value as the seconds, so both describe one
  // instant.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wall.time_since_epoch()).count() % 1000;
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms)};
}

bool BlockingLoop::RunPosted(const std::function<bool()>& done, bool& finished) {
  std::deque<Task> tasks;
  {
    std::lock_guard lock(postMutex_);
    // Swapping takes the whole batch at once; tasks posted while it runs go into posted_ and wait
    // for the next turn.
    tasks.swap(posted_);
    if (woken_ && wake_.get() >= 0) {
      std::uint64_t count = 0;
      // An eventfd read returns and resets the whole count, so one read clears any number of
      // writes.
      [[maybe_unused]] const ssize_t n = ::read(wake_.get(), &count, sizeof count);
    }
    woken_ = false;
  }
  const bool ran = !tasks.empty();
  while (!tasks.empty()) {
    Task task = std::move(tasks.front());
    tasks.pop_front();
    task();
    if (done()) {
      // What is left keeps its place ahead of anything posted meanwhile.
      std::lock_guard lock(postMutex_);
      while (!tasks.empty()) {
        // Moving from the back to the front keeps the remaining tasks in their original order.
        posted_.push_front(std::move(tasks.back()));
        tasks.pop_back();
      }
      // The eventfd was drained at the start, so it is written again to let the next RunUntil wake
      // at once for the kept tasks.
      if (!posted_.empty() && !woken_ && wake_.get() >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_.get(), &one, sizeof one);
        woken_ = true;
      }
      finished = true;
      return true;
    }
  }
  return ran;
}

bool BlockingLoop::RunDueTimers(const std::function<bool()>& done, bool& finished) {
  bool ran = false;
  while (!timers_.empty() && timers_.begin()->first.first <= Now()) {
    auto first = timers_.begin();
    // The task is moved out and both map entries are erased before it runs, so it may start or
    // stop timers, its own id included.
    Task task = std::move(first->second.second);
    timerKeys_.erase(first->second.first);
    timers_.erase(first);
    task();
    ran = true;
    if (done()) {
      finished = true;
      return true;
    }
  }
  return ran;
}

void BlockingLoop::Wait(TimePoint deadline, const std::function<bool()>& done, bool& finished) {
  // The deadline is pulled in to the next timer so that sleeping does not delay it.
  if (!timers_.empty() && timers_.begin()->first.first < deadline) deadline = timers_.begin()->first.first;
  std::vector<pollfd> fds;
  std::vector<WatchId> ids;
  if (wake_.get() >= 0) fds.push_back({wake_.get(), POLLIN, 0});
  for (const auto& [id, watch] : watches_) {
    fds.push_back({watch.first, POLLIN, 0});
    ids.push_back(id);
  }
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Now());
  if (wake_.get() < 0 && left > kWakeFallback) left = kWakeFallback;
  // A negative wait becomes 0, so poll returns at once; a longer wait is capped at 2^30 ms to fit
  // in an int.
  const int timeout = left.count() < 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1 << 30));
  const int n = ::poll(fds.data(), fds.size(), timeout);
  if (n <= 0) return;  // time-out, or a signal: the caller looks at `done` again
  // When the eventfd exists it sits at index 0, so watch i is at first + i.
  const std::size_t first = wake_.get() >= 0 ? 1 : 0;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // Hang-up and error also trigger the watch, so its callback can see end of file or the failure
    // through its own read.
    if ((fds[first + i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    const auto it = watches_.find(ids[i]);
    if (it == watches_.end()) continue;  // ended by a callback before it
    // The task is copied rather than referenced because the callback may end its own watch and
    // erase this map entry.
    const Task ready = it->second.second;
    ready();
    if (done()) {
      finished = true;
      return;
    }
  }
}

bool BlockingLoop::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const TimePoint end = Now() + limit;
  bool finished = done();
  while (!finished) {
    bool ran = RunPosted(done, finished);
    if (finished) break;
    ran = RunDueTimers(done, finished) || ran;
    if (finished || Now() >= end) break;
    // Whatever ran may have posted or started more: look again before waiting.
    if (ran) continue;
    Wait(end, done, finished);
    // A readable eventfd alone runs nothing here; RunPosted takes the tasks on the next turn.
    if (!finished) finished = done();
  }
  // Even when the limit is reached, the result is done() as it now stands, so a condition met by
  // the last task still counts.
  return finished || done();
}

}  // namespace trainradio
