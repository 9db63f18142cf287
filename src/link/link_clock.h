#pragma once
// Time as the serial link sees it: the clock that bounds the reader's wait for
// the rest of a frame, and the pause of the thread that writes. The program
// runs on the steady clock; tests hand in a clock that moves only when told.

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

namespace trainradio {

class LinkClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using MoveListener = std::function<void()>;

  virtual ~LinkClock() = default;

  virtual TimePoint Now() const = 0;
  // Pauses the calling thread (the pause after a write).
  virtual void Sleep(std::chrono::milliseconds duration) = 0;
  // The real time a wait may last that must end when `left` of this clock's
  // time has passed: `left` (rounded up) for a clock that runs by itself; no
  // limit (negative) for one that moves only when told and then calls the
  // move listener.
  virtual std::chrono::milliseconds RealWaitFor(std::chrono::nanoseconds left) const = 0;
  // The listener is called, on the thread that moved the clock, after every
  // move; it must only wake the waiter. One listener at a time; {} removes it.
  virtual void SetMoveListener(MoveListener listener) = 0;
};

// The steady clock. The pause after a write sleeps, or calls `sleep` when one
// is given (the program pauses its user-interface thread through its host).
class SteadyLinkClock final : public LinkClock {
 public:
  using SleepFunction = std::function<void(std::chrono::milliseconds)>;

  explicit SteadyLinkClock(SleepFunction sleep = {});

  TimePoint Now() const override { return std::chrono::steady_clock::now(); }
  void Sleep(std::chrono::milliseconds duration) override;
  std::chrono::milliseconds RealWaitFor(std::chrono::nanoseconds left) const override;
  void SetMoveListener(MoveListener) override {}

 private:
  SleepFunction sleep_;
};

// A clock that stands still until Advance or Sleep moves it. Thread-safe.
class ManualLinkClock final : public LinkClock {
 public:
  TimePoint Now() const override;
  // Moves the clock by `duration`, as a sleeping thread would see it.
  void Sleep(std::chrono::milliseconds duration) override;
  std::chrono::milliseconds RealWaitFor(std::chrono::nanoseconds left) const override;
  void SetMoveListener(MoveListener listener) override;

  void Advance(std::chrono::nanoseconds duration);
  // Every Sleep so far, in order.
  std::vector<std::chrono::milliseconds> Sleeps() const;
  // How many bounded waits have asked RealWaitFor so far: lets a test see
  // that the reader has begun to wait for a deadline before it moves time.
  int BoundedWaits() const;

 private:
  mutable std::mutex mutex_;
  TimePoint now_{};
  std::vector<std::chrono::milliseconds> sleeps_;
  mutable int boundedWaits_ = 0;
  MoveListener listener_;
};

}  // namespace trainradio
