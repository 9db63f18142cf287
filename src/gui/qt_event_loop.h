#pragma once
// The event-loop services of the Qt host: window timers, messages posted from
// other threads, modal runs (nested Qt event loops), pauses and clocks; and
// the program's EventLoop (tasks, one-shot precise timers, descriptor
// watches), on the same Qt loop, so that the radio session's work and the
// windows' handlers run in one order on the UI thread.

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/event_loop.h"
#include "ui/host.h"
#include "ui/message.h"

class QEventLoop;
class QSocketNotifier;
class QTimer;

namespace trainradio::gui {

class QtEventLoop final : public EventLoop {
 public:
  // `find` gives the live window of a handle, or nullptr; timers and posted
  // messages of a gone window are dropped.
  explicit QtEventLoop(std::function<ui::Window*(ui::WindowHandle)> find);
  ~QtEventLoop() override;
  QtEventLoop(const QtEventLoop&) = delete;
  QtEventLoop& operator=(const QtEventLoop&) = delete;

  // Starts (or restarts) a repeating timer of a window.
  void SetTimer(ui::WindowHandle handle, int timerId, int milliseconds);
  void KillTimer(ui::WindowHandle handle, int timerId);

  // Thread-safe: the message reaches the window on the UI thread, if it still exists.
  void Post(ui::WindowHandle target, ui::Message message);

  // Runs a nested loop for a window's modal run: `start` shows the window and
  // tells whether it is still to run; the loop then runs until EndModal, Forget
  // or Quit ends it. Returns at once after Quit.
  void RunModal(ui::WindowHandle handle, const std::function<bool()>& start);
  void EndModal(ui::WindowHandle handle, int result);

  // Drops the timers and ends the modal runs of a window that goes away.
  void Forget(ui::WindowHandle handle);

  // From now on no modal run starts; every one running ends with Cancel. The
  // first status given is kept.
  void Quit(int status);
  std::optional<int> quitStatus() const { return quitStatus_; }

  static void Sleep(int milliseconds);
  static std::uint32_t TickCount();
  static ui::LocalTime CurrentLocalTime();

  // --- EventLoop ---------------------------------------------------------------
  void Post(Task task) override;
  TimerId StartTimer(TimePoint due, Task task) override;
  void StopTimer(TimerId id) override;
  WatchId WatchReadable(int fd, Task ready) override;
  void EndWatch(WatchId id) override;
  TimePoint Now() const override { return Clock::now(); }
  LocalTime LocalTimeAt(TimePoint when) const override;

 private:
  std::function<ui::Window*(ui::WindowHandle)> find_;
  QObject receiver_;  // target of posted messages and parent of the timers, on the UI thread
  std::map<std::pair<ui::WindowHandle, int>, QTimer*> timers_;
  std::vector<std::pair<ui::WindowHandle, QEventLoop*>> modalRuns_;  // innermost last
  std::optional<int> quitStatus_;
  std::map<TimerId, QTimer*> loopTimers_;
  TimerId nextLoopTimer_ = 1;
  std::map<WatchId, std::unique_ptr<QSocketNotifier>> loopWatches_;
  WatchId nextLoopWatch_ = 1;
};

}  // namespace trainradio::gui
