#pragma once
// Time as the serial line sees it: the clock that bounds the reader's wait for
// the rest of a frame and the line writer's wait for a frame's due time. The
// program runs on the steady clock; tests hand in a clock that moves only
// when told.

#include <chrono>
#include <functional>
#include <map>
#include <mutex>

namespace trainradio {

class LinkClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using MoveListener = std::function<void()>;

  virtual ~LinkClock() = default;

  virtual TimePoint Now() const = 0;
  // The real time a wait may last that must end when `left` of this clock's
  // time has passed: `left` (rounded up) for a clock that runs by itself; no
  // limit (negative) for one that moves only when told and then calls the
  // move listener.
  virtual std::chrono::milliseconds RealWaitFor(std::chrono::nanoseconds left) const = 0;
  // Listeners are called, on the thread that moved the clock, after every
  // move; each must only wake its waiter. Returns the listener's id.
  virtual int AddMoveListener(MoveListener listener) = 0;
  virtual void RemoveMoveListener(int id) = 0;
};

// The steady clock: it moves by itself, so nobody is told.
class SteadyLinkClock final : public LinkClock {
 public:
  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
  std::chrono::milliseconds RealWaitFor(std::chrono::nanoseconds left) const override;
  int AddMoveListener(MoveListener) override { return 0; }
  void RemoveMoveListener(int) override {}
};

// A clock that stands still until Advance moves it. Thread-safe.
class ManualLinkClock final : public LinkClock {
 public:
  TimePoint Now() const override;
  std::chrono::milliseconds RealWaitFor(std::chrono::nanoseconds left) const override;
  int AddMoveListener(MoveListener listener) override;
  void RemoveMoveListener(int id) override;

  void Advance(std::chrono::nanoseconds duration);
  // How many bounded waits have asked RealWaitFor so far: lets a test see
  // that a reader or writer has begun to wait for a deadline before it moves time.
  int BoundedWaits() const;

 private:
  mutable std::mutex mutex_;
  TimePoint now_{};
  mutable int boundedWaits_ = 0;
  std::map<int, MoveListener> listeners_;
  int nextListener_ = 1;
};

}  // namespace trainradio
