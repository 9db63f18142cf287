#pragma once
// Writes the frames of one serial line in order, each when the line schedule
// says it may go: the pauses a radio needs hold the line, not the thread that
// asked. A frame handed over while the line is free and wants no pause goes
// out at once, on the calling thread; every other one is written by the
// writer thread (the program, the command line) or by a timer of the loop
// (tests on a virtual clock, where every write time is known).
//
// The line lock guards the schedule and every write: the link's receive mark
// of a write is taken under it right before the bytes go to the link, so a
// frame received before the mark cannot be taken for the write's answer.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/event_loop.h"
#include "link/link.h"
#include "link/link_clock.h"
#include "session/line_schedule.h"

namespace trainradio {

enum class LineDriver {
  kWriterThread,  // waits happen on a thread of the line's own (needs a loop on the steady clock)
  kLoopTimers,    // waits are timers of the loop: deterministic on a virtual clock
};

// What became of a job handed to the line.
struct LineReport {
  enum class Kind { kWritten, kWriteFailed };
  Kind kind = Kind::kWritten;
  std::uint64_t jobId = 0;
  EventLoop::TimePoint at{};  // kWritten: just before the bytes went to the link
  ReceivePosition mark = 0;   // kWritten: the link's receive mark of the write
};

// A job written at once by Send.
struct ImmediateWrite {
  LineReport written;
  bool failed = false;  // a short write
};

class LineWriter {
 public:
  // What became of a queued job: called on the writer thread, or on the loop
  // thread inside a timer of the loop, under the line lock; must only queue.
  // kWritten comes before the job's bytes go to the link, so that it is
  // queued ahead of any answer; a short write adds kWriteFailed after it.
  using Report = std::function<void(const LineReport& report)>;

  // `clock` times the writer thread's waits (tests move a manual clock);
  // with kLoopTimers the loop's clock times everything.
  LineWriter(EventLoop& loop, Link& link, LineDriver driver, std::shared_ptr<LinkClock> clock, Report report);
  ~LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // Loop thread. The port was opened: the writer thread starts (kWriterThread).
  void Start();
  // Loop thread. Written at once, on this thread, when the line is free and
  // the job wants no pause: what became of it comes back (no Report). Else
  // queued behind the jobs before it (nullopt; Reports follow); `plannedAt`
  // gets the time it is due.
  std::optional<ImmediateWrite> Send(LineJob job, EventLoop::TimePoint* plannedAt = nullptr);
  // Loop thread. The port closes: with `flush`, the queued jobs marked
  // flushOnClose go out first, each after its pauses, and the hold of the
  // last write is waited out (on the writer thread; the caller waits for it,
  // at most those pauses). Every other queued job is dropped, and the writer
  // thread ends. Nothing when stopped already.
  void Stop(bool flush);

  // The time the writer goes by.
  EventLoop::TimePoint Now() const;
  // Any thread. A frame waits for the line (a pause or a hold before it).
  bool Queued() const;

 private:
  void ThreadMain();
  // Writes `job` under the line lock. With `report`, kWritten is reported
  // before the write and kWriteFailed after a short one.
  ImmediateWrite WriteLocked(const LineJob& job, EventLoop::TimePoint now, bool report);
  void ArmTimer();
  void OnTimer();
  void WaitUntilLocked(std::unique_lock<std::mutex>& lock, EventLoop::TimePoint until);
  void FlushLocked(std::unique_lock<std::mutex>& lock);

  EventLoop& loop_;
  Link& link_;
  const LineDriver driver_;
  std::shared_ptr<LinkClock> clock_;
  Report report_;
  int moveListener_ = 0;

  mutable std::mutex mutex_;  // the line lock
  std::condition_variable wake_;
  LineSchedule schedule_;     // guarded by mutex_
  bool running_ = false;      // guarded by mutex_: a port is open
  bool stopping_ = false;     // guarded by mutex_
  bool flushOnStop_ = false;  // guarded by mutex_
  std::uint64_t moves_ = 0;   // guarded by mutex_: the clock moved
  std::thread thread_;
  EventLoop::TimerId timer_ = 0;  // kLoopTimers, loop thread
};

}  // namespace trainradio
