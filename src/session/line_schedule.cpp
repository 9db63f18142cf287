/*
 * Works out when each queued frame may be written, from two free times. freeAt_ changes only
 * through Wrote, from real writes; plannedFree_ is a forecast that assumes each queued job goes
 * out exactly when due. Push forecasts from plannedFree_, while NextDue and TakeDue use freeAt_,
 * so a late write moves the real due time back.
 */
#include "session/line_schedule.h"

#include <algorithm>
#include <utility>

namespace trainradio {

LineSchedule::TimePoint LineSchedule::Push(LineJob job, TimePoint queuedAt) {
  // With nothing queued there is no forecast to build on, so the real free time is used.
  const TimePoint free = queue_.empty() ? freeAt_ : plannedFree_;
  // Example: queued at 100 ms with the line free at 150 and pauseBefore 20 gives due 170; a hold
  // of 50 then plans the line free at 220.
  const TimePoint due = std::max(queuedAt, free) + job.pauseBefore;
  plannedFree_ = due + job.hold;
  queue_.push_back({std::move(job), queuedAt});
  return due;
}

std::optional<LineSchedule::TimePoint> LineSchedule::NextDue() const {
  if (queue_.empty()) return std::nullopt;
  const Queued& first = queue_.front();
  return std::max(first.queuedAt, freeAt_) + first.job.pauseBefore;
}

std::optional<LineJob> LineSchedule::TakeDue(TimePoint now) {
  const std::optional<TimePoint> due = NextDue();
  if (!due || *due > now) return std::nullopt;
  LineJob job = std::move(queue_.front().job);
  queue_.pop_front();
  return job;
}

void LineSchedule::Wrote(const LineJob& job, TimePoint at) {
  freeAt_ = std::max(freeAt_, at + job.hold);
  if (queue_.empty()) plannedFree_ = freeAt_;
}

bool LineSchedule::FreeAt(TimePoint now) const { return queue_.empty() && now >= freeAt_; }

std::vector<LineJob> LineSchedule::TakeFlushOnClose() {
  std::vector<LineJob> kept;
  for (Queued& queued : queue_) {
    if (queued.job.flushOnClose) kept.push_back(std::move(queued.job));
  }
  queue_.clear();
  plannedFree_ = freeAt_;
  return kept;
}

}  // namespace trainradio
