#include "link/link_clock.h"

#include <thread>
#include <utility>

namespace trainradio {

SteadyLinkClock::SteadyLinkClock(SleepFunction sleep) : sleep_(std::move(sleep)) {}

void SteadyLinkClock::Sleep(std::chrono::milliseconds duration) {
  if (sleep_) {
    sleep_(duration);
  } else {
    std::this_thread::sleep_for(duration);
  }
}

std::chrono::milliseconds SteadyLinkClock::RealWaitFor(std::chrono::nanoseconds left) const {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left);
  return ms.count() < 0 ? std::chrono::milliseconds(0) : ms;
}

LinkClock::TimePoint ManualLinkClock::Now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void ManualLinkClock::Sleep(std::chrono::milliseconds duration) {
  {
    std::lock_guard lock(mutex_);
    sleeps_.push_back(duration);
  }
  Advance(duration);
}

std::chrono::milliseconds ManualLinkClock::RealWaitFor(std::chrono::nanoseconds) const {
  std::lock_guard lock(mutex_);
  ++boundedWaits_;
  return std::chrono::milliseconds(-1);
}

void ManualLinkClock::SetMoveListener(MoveListener listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

void ManualLinkClock::Advance(std::chrono::nanoseconds duration) {
  MoveListener listener;
  {
    std::lock_guard lock(mutex_);
    if (duration.count() > 0) now_ += std::chrono::duration_cast<TimePoint::duration>(duration);
    listener = listener_;
  }
  if (listener) listener();
}

std::vector<std::chrono::milliseconds> ManualLinkClock::Sleeps() const {
  std::lock_guard lock(mutex_);
  return sleeps_;
}

int ManualLinkClock::BoundedWaits() const {
  std::lock_guard lock(mutex_);
  return boundedWaits_;
}

}  // namespace trainradio
