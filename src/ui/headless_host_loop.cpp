// The headless host's event loop: tasks in the queue of posted messages,
// timers among the window timers, watches looked at by Pump.

#include <poll.h>

#include <ctime>
#include <vector>

#include "ui/headless_host.h"

namespace trainradio::ui {

void HeadlessHost::Loop::Post(Task task) {
  // An empty task is dropped rather than queued, since PumpOne would treat an item without a task
  // as a window message.
  if (!task) return;
  Posted posted;
  posted.task = std::move(task);
  host_.Enqueue(std::move(posted));
}

EventLoop::TimerId HeadlessHost::Loop::StartTimer(TimePoint due, Task task) {
  const TimerId id = host_.nextLoopTimer_++;
  // The due time becomes host milliseconds, rounded up. The timer takes its order from
  // timerOrder_, shared with window timers, so equal deadlines fire in start order across both
  // kinds.
  host_.loopTimers_[id] = LoopTimer{host_.HostMilliseconds(due), host_.timerOrder_++, std::move(task)};
  return id;
}

void HeadlessHost::Loop::StopTimer(TimerId id) { host_.loopTimers_.erase(id); }

EventLoop::WatchId HeadlessHost::Loop::WatchReadable(int fd, Task ready) {
  // Returns 0 for a negative descriptor or an empty task; ids start at 1.
  if (fd < 0 || !ready) return 0;
  const WatchId id = host_.nextLoopWatch_++;
  host_.loopWatches_[id] = {fd, std::move(ready)};
  return id;
}

void HeadlessHost::Loop::EndWatch(WatchId id) { host_.loopWatches_.erase(id); }

EventLoop::TimePoint HeadlessHost::Loop::Now() const {
  if (host_.clock_ == HeadlessHost::Clock::kReal) return EventLoop::Clock::now();
  // Virtual time is the host's millisecond count from the loop clock's epoch, so HostMilliseconds
  // maps it straight back.
  return TimePoint(std::chrono::milliseconds(host_.virtualNow_.load()));
}

LocalTime HeadlessHost::Loop::LocalTimeAt(TimePoint when) const {
  if (host_.clock_ == HeadlessHost::Clock::kVirtual) return host_.LocalTimeAtMilliseconds(host_.HostMilliseconds(when));
  // Real clock: shifts the current wall time by how far `when` lies from now, then splits it into
  // local fields.
  const auto wall = std::chrono::system_clock::now() +
                    std::chrono::duration_cast<std::chrono::system_clock::duration>(when - EventLoop::Clock::now());
  const std::time_t t = std::chrono::system_clock::to_time_t(wall);
  std::tm tm{};
  localtime_r(&t, &tm);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wall.time_since_epoch()).count() % 1000;
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms)};
}

std::uint64_t HeadlessHost::HostMilliseconds(EventLoop::TimePoint when) const {
  // Rounded up: a timer never fires before its due time.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(when.time_since_epoch()).count();
  if (clock_ == Clock::kVirtual) return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
  // Real clock: milliseconds since realStart_, clamped at 0 for earlier points.
  const auto sinceStart = ms - static_cast<std::int64_t>(realStart_);
  return sinceStart < 0 ? 0 : static_cast<std::uint64_t>(sinceStart);
}

int HeadlessHost::PollLoopWatches() {
  int ran = 0;
  // A callback may add or end watches: look at a copy of the ids.
  std::vector<EventLoop::WatchId> ids;
  for (const auto& [id, watch] : loopWatches_) ids.push_back(id);
  for (const EventLoop::WatchId id : ids) {
    const auto it = loopWatches_.find(id);
    if (it == loopWatches_.end()) continue;
    pollfd p{it->second.first, POLLIN, 0};
    // A hang-up or error also runs the task here, not only POLLIN.
    if (::poll(&p, 1, 0) <= 0 || (p.revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    // Copied out first, because the task may end its own watch and destroy the stored one.
    const EventLoop::Task ready = it->second.second;
    ready();
    ++ran;
  }
  return ran;
}

}  // namespace trainradio::ui
