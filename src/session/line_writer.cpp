/*
 * Drives the line schedule in one of two ways: a writer thread that sleeps on a condition variable
 * until the first job is due, or loop timers that each write one due job and then arm the next.
 * Send writes at once on the calling thread when the line is free and no pause is wanted;
 * otherwise it queues the job and wakes the driver. A clock move bumps moves_, so every wait
 * recomputes its deadline. Stop ends either driver, with an optional flush of the flushOnClose
 * jobs.
 */
#include "session/line_writer.h"

#include <utility>

namespace trainradio {

LineWriter::LineWriter(EventLoop& loop, Link& link, LineDriver driver, std::shared_ptr<LinkClock> clock,
                       Report report)
    : loop_(loop),
      link_(link),
      driver_(driver),
      clock_(clock ? std::move(clock) : std::make_shared<SteadyLinkClock>()),
      report_(std::move(report)) {
  // Counting moves lets a wait notice that the clock jumped and recompute, rather than sleep out a
  // real interval worked out before the jump.
  moveListener_ = clock_->AddMoveListener([this] {
    {
      std::lock_guard lock(mutex_);
      ++moves_;
    }
    wake_.notify_all();
  });
}

LineWriter::~LineWriter() {
  // The thread is joined before the listener is removed, so no wait depends on the listener any
  // more when it goes.
  Stop(false);
  clock_->RemoveMoveListener(moveListener_);
}

EventLoop::TimePoint LineWriter::Now() const {
  // With timers the loop's clock gives due times and write times alike; the writer thread goes by
  // the link clock it waits on.
  return driver_ == LineDriver::kLoopTimers ? loop_.Now() : clock_->Now();
}

bool LineWriter::Queued() const {
  std::lock_guard lock(mutex_);
  return !schedule_.empty();
}

void LineWriter::Start() {
  std::lock_guard lock(mutex_);
  if (running_) return;
  running_ = true;
  // A new open: the last hold was waited out when the port closed.
  schedule_ = LineSchedule{};
  stopping_ = false;
  flushOnStop_ = false;
  if (driver_ == LineDriver::kWriterThread) thread_ = std::thread([this] { ThreadMain(); });
}

std::optional<ImmediateWrite> LineWriter::Send(LineJob job, EventLoop::TimePoint* plannedAt) {
  std::unique_lock lock(mutex_);
  const EventLoop::TimePoint now = Now();
  // Only when nothing is queued and no hold runs, so an immediate write cannot overtake a queued
  // one; its outcome is returned rather than reported.
  if (schedule_.FreeAt(now) && job.pauseBefore.count() <= 0) {
    if (plannedAt != nullptr) *plannedAt = now;
    return WriteLocked(job, now, false);
  }
  const EventLoop::TimePoint due = schedule_.Push(std::move(job), now);
  if (plannedAt != nullptr) *plannedAt = due;
  // Unlocked before arming, because ArmTimer takes the non-recursive line lock itself.
  lock.unlock();
  if (driver_ == LineDriver::kWriterThread) {
    wake_.notify_all();
  } else {
    ArmTimer();
  }
  return std::nullopt;
}

ImmediateWrite LineWriter::WriteLocked(const LineJob& job, EventLoop::TimePoint now, bool report) {
  ImmediateWrite result;
  result.written = LineReport{LineReport::Kind::kWritten, job.id, now, link_.MarkBeforeWrite()};
  // Reported before the bytes go out: the answer cannot overtake it in the
  // session's inbox.
  if (report) report_(result.written);
  // A short write is still counted as written: the hold starts at `now` either way.
  result.failed = link_.Write(job.frame.data(), job.frame.size()) != job.frame.size();
  schedule_.Wrote(job, now);
  if (report && result.failed) report_({LineReport::Kind::kWriteFailed, job.id});
  return result;
}

// Waits on the link clock, re-reading it after every wake. A stop without flush ends the wait
// early, while a flushing stop waits it out. A negative real wait ends only through a clock move
// or a stop.
void LineWriter::WaitUntilLocked(std::unique_lock<std::mutex>& lock, EventLoop::TimePoint until) {
  while (!stopping_ || flushOnStop_) {
    const EventLoop::TimePoint now = clock_->Now();
    if (now >= until) return;
    const std::uint64_t moves = moves_;
    const std::chrono::milliseconds real = clock_->RealWaitFor(until - now);
    const auto changed = [&] { return moves_ != moves || (stopping_ && !flushOnStop_); };
    if (real.count() < 0) {
      wake_.wait(lock, changed);
    } else {
      wake_.wait_for(lock, real, changed);
    }
    if (stopping_ && !flushOnStop_) return;
  }
}

void LineWriter::ThreadMain() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Each pass recomputes from the schedule: it idles while the queue is empty, sleeps until the
    // first job is due or the clock moves, and then takes and writes that job.
    const std::optional<EventLoop::TimePoint> due = schedule_.NextDue();
    if (!due) {
      const std::uint64_t moves = moves_;
      wake_.wait(lock, [&] { return stopping_ || !schedule_.empty() || moves_ != moves; });
      continue;
    }
    if (*due > clock_->Now()) {
      const std::uint64_t moves = moves_;
      const auto changed = [&] { return stopping_ || moves_ != moves; };
      const std::chrono::milliseconds real = clock_->RealWaitFor(*due - clock_->Now());
      if (real.count() < 0) {
        wake_.wait(lock, changed);
      } else {
        wake_.wait_for(lock, real, changed);
      }
      continue;
    }
    const EventLoop::TimePoint now = clock_->Now();
    const std::optional<LineJob> job = schedule_.TakeDue(now);
    if (job) WriteLocked(*job, now, true);
  }
  // The flush runs here on the writer thread, under the lock; Stop's join waits for it.
  if (flushOnStop_) FlushLocked(lock);
}

void LineWriter::FlushLocked(std::unique_lock<std::mutex>& lock) {
  for (const LineJob& job : schedule_.TakeFlushOnClose()) {
    // Each kept job waits for the line's real free time plus its own pause: with a hold ending at
    // 200 ms and pauseBefore 30, it is written at 230.
    WaitUntilLocked(lock, std::max(clock_->Now(), schedule_.freeAt()) + job.pauseBefore);
    WriteLocked(job, clock_->Now(), true);
  }
  // The last write keeps its hold before the device closes, as the radio
  // needs it whether or not another frame follows.
  WaitUntilLocked(lock, schedule_.freeAt());
}

void LineWriter::Stop(bool flush) {
  std::unique_lock lock(mutex_);
  if (!running_) return;
  running_ = false;
  if (driver_ == LineDriver::kWriterThread) {
    stopping_ = true;
    flushOnStop_ = flush;
    lock.unlock();
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    lock.lock();
    // The thread has ended, so whatever is left in the queue is cleared here.
    schedule_.TakeFlushOnClose();  // anything left is dropped
    stopping_ = false;
    flushOnStop_ = false;
    return;
  }
  if (timer_ != 0) loop_.StopTimer(timer_);
  timer_ = 0;
  // On the loop's clock nobody can wait here: the frames go out at once.
  const std::vector<LineJob> kept = schedule_.TakeFlushOnClose();
  // Without flush the kept jobs are dropped as well; with flush they are written back to back,
  // with no pause or hold waited between them.
  for (const LineJob& job : flush ? kept : std::vector<LineJob>{}) WriteLocked(job, Now(), true);
}

void LineWriter::ArmTimer() {
  // At most one timer is armed at a time; OnTimer clears timer_ before arming again.
  if (timer_ != 0) return;
  std::optional<EventLoop::TimePoint> due;
  {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    due = schedule_.NextDue();
  }
  if (due) timer_ = loop_.StartTimer(*due, [this] { OnTimer(); });
}

void LineWriter::OnTimer() {
  timer_ = 0;
  {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    // A timer that fires before the job is due, for example after the clock moved, writes nothing
    // and only arms again for the recomputed time.
    if (const std::optional<LineJob> job = schedule_.TakeDue(Now())) WriteLocked(*job, Now(), true);
  }
  ArmTimer();
}

}  // namespace trainradio
