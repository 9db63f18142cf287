/*
 * Implements both link clocks: the steady one turns a remaining span into a real wait, and the
 * manual one keeps its own time under a mutex, counts the waits asked of it, and after each
 * Advance calls every move listener outside the lock.
 */
#include "link/link_clock.h"

#include <utility>
#include <vector>

namespace trainradio {

std::chrono::milliseconds SteadyLinkClock::RealWaitFor(std::chrono::nanoseconds left) const {
  // This rounds up, so 2.1 ms left gives a 3 ms wait; a deadline already passed gives 0.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left);
  return ms.count() < 0 ? std::chrono::milliseconds(0) : ms;
}

LinkClock::TimePoint ManualLinkClock::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

std::chrono::milliseconds ManualLinkClock::RealWaitFor(std::chrono::nanoseconds) const {
  std::lock_guard lock(mutex_);
  ++boundedWaits_;
  // A negative value means no limit, so only a listener called by Advance can end the wait.
  return std::chrono::milliseconds(-1);
}

int ManualLinkClock::AddMoveListener(MoveListener listener) {
  std::lock_guard lock(mutex_);
  const int id = nextListener_++;
  listeners_[id] = std::move(listener);
  return id;
}

void ManualLinkClock::RemoveMoveListener(int id) {
  std::lock_guard lock(mutex_);
  listeners_.erase(id);
}

void ManualLinkClock::Advance(std::chrono::nanoseconds duration) {
  std::vector<MoveListener> listeners;
  {
    std::lock_guard lock(mutex_);
    if (duration.count() > 0) now_ += std::chrono::duration_cast<TimePoint::duration>(duration);
    // The listeners are copied and called after the lock is released, so a listener that adds or
    // removes listeners does not lock the mutex twice.
    for (const auto& [id, listener] : listeners_) listeners.push_back(listener);
  }
  for (const MoveListener& listener : listeners) {
    if (listener) listener();
  }
}

int ManualLinkClock::BoundedWaits() const {
  std::lock_guard lock(mutex_);
  return boundedWaits_;
}

}  // namespace trainradio
