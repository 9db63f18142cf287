#pragma once
// When each frame queued for a serial line may go out. Every write holds the
// line quiet for a while after it (the radio needs the pause), some requests
// want a pause before them, and frames go out in the order they were queued.
// Pure bookkeeping: no clock, no thread; not thread-safe (the line writer's
// lock guards it).

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "core/frame.h"

namespace trainradio {

struct LineJob {
  std::uint64_t id = 0;
  Bytes frame;                                // never empty
  std::chrono::milliseconds pauseBefore{0};   // quiet time before it, from when the line is free
  std::chrono::milliseconds hold{0};          // quiet time after it
  bool flushOnClose = false;                  // written before the port closes, not dropped
};

class LineSchedule {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // Queues `job` behind the jobs queued before it. It is due at
  //   max(queuedAt, the time the line is free after the job before) + pauseBefore,
  // the job before counted as written when it was due. Returns that time.
  TimePoint Push(LineJob job, TimePoint queuedAt);
  // When the first queued job is due (from the line's real free time);
  // nullopt when nothing is queued.
  std::optional<TimePoint> NextDue() const;
  // The first queued job when it is due at `now`; it leaves the queue.
  std::optional<LineJob> TakeDue(TimePoint now);
  // `job` went out at `at`: the line is free again at `at + job.hold`.
  void Wrote(const LineJob& job, TimePoint at);
  // Nothing queued and no hold running at `now`: a job without a pause may
  // go out at once.
  bool FreeAt(TimePoint now) const;
  // When the line's last hold ends (the epoch when nothing was written).
  TimePoint freeAt() const { return freeAt_; }
  bool empty() const { return queue_.empty(); }
  // The queued jobs to write before the port closes, in order; every other
  // queued job is dropped.
  std::vector<LineJob> TakeFlushOnClose();

 private:
  struct Queued {
    LineJob job;
    TimePoint queuedAt;
  };
  std::deque<Queued> queue_;
  TimePoint freeAt_{};
  // When the line is free after the last queued job, if each goes out when due.
  TimePoint plannedFree_{};
};

}  // namespace trainradio
