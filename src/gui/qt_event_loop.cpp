/*
 * Carries the host's window timers, posted messages, modal runs and descriptor watches on Qt's
 * event loop. Window timers are keyed by window handle and timer id and reach their window through
 * the find callback, so a window that is gone gets nothing; Forget drops its timers and ends its
 * runs. Modal runs are nested QEventLoops listed in order, exited by EndModal, Forget or Quit, and
 * after Quit no new run enters its loop. Task timers and watches are kept by id and handed to
 * deleteLater when removed, because removal can come from inside their own callback.
 */
#include "gui/qt_event_loop.h"

#include <QDateTime>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include "ui/dialog_template.h"
#include "ui/window.h"

namespace trainradio::gui {

QtEventLoop::QtEventLoop(std::function<ui::Window*(ui::WindowHandle)> find) : find_(std::move(find)) {}

// Any modal run still listed is told to exit with Cancel; the window and task timers are deleted
// directly.
QtEventLoop::~QtEventLoop() {
  for (auto& [key, timer] : timers_) delete timer;
  timers_.clear();
  for (auto& [id, timer] : loopTimers_) delete timer;
  loopTimers_.clear();
  loopWatches_.clear();
  for (auto& [handle, loop] : modalRuns_) loop->exit(ui::kIdCancel);
}

void QtEventLoop::SetTimer(ui::WindowHandle handle, int timerId, int milliseconds) {
  // The map slot is created on first use, so one handle and id share one timer and a repeated
  // SetTimer only restarts it with the new interval.
  QTimer*& timer = timers_[{handle, timerId}];
  if (!timer) {
    timer = new QTimer(&receiver_);
    // Response time-outs are counted in milliseconds, not within 5 %.
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this, handle, timerId] {
      if (ui::Window* w = find_(handle)) w->DispatchTimer(timerId);
    });
  }
  // A zero or negative interval becomes 1 ms, so the repeating timer never runs at 0 ms.
  timer->start(std::max(milliseconds, 1));
}

void QtEventLoop::KillTimer(ui::WindowHandle handle, int timerId) {
  auto it = timers_.find({handle, timerId});
  if (it == timers_.end()) return;
  // Stopped, not deleted: the timer may be the one whose handler is running.
  it->second->stop();
}

void QtEventLoop::Post(ui::WindowHandle target, ui::Message message) {
  QMetaObject::invokeMethod(
      &receiver_,
      [this, target, message = std::move(message)] {
        ui::Window* window = find_(target);
        // The window is looked up at delivery, not when posting, so one destroyed in between
        // receives nothing.
        if (window && window->Exists()) window->DispatchMessage(message);
      },
      Qt::QueuedConnection);
}

void QtEventLoop::RunModal(ui::WindowHandle handle, const std::function<bool()>& start) {
  QEventLoop loop;
  modalRuns_.emplace_back(handle, &loop);
  // start() runs with this run already listed; when it returns false or a quit status is set, the
  // loop is not entered.
  if (start() && !quitStatus_) loop.exec();
  // Removes only this run, matched by handle and loop address, leaving outer runs listed.
  modalRuns_.erase(std::remove(modalRuns_.begin(), modalRuns_.end(), std::pair{handle, &loop}), modalRuns_.end());
}

void QtEventLoop::EndModal(ui::WindowHandle handle, int result) {
  // The innermost run of the window is the one its EndDialog ends.
  auto it = std::find_if(modalRuns_.rbegin(), modalRuns_.rend(), [handle](const auto& run) { return run.first == handle; });
  if (it != modalRuns_.rend()) it->second->exit(result);
}

void QtEventLoop::Forget(ui::WindowHandle handle) {
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->first.first == handle) {
      it->second->stop();
      // deleteLater rather than delete, as in KillTimer: the handler running may be this timer's.
      it->second->deleteLater();
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& [runHandle, loop] : modalRuns_) {
    if (runHandle == handle) loop->exit(ui::kIdCancel);
  }
}

void QtEventLoop::Quit(int status) {
  // The first status given is kept; later calls only exit the loops again.
  if (!quitStatus_) quitStatus_ = status;
  for (auto& [handle, loop] : modalRuns_) loop->exit(ui::kIdCancel);
}

void QtEventLoop::Sleep(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::uint32_t QtEventLoop::TickCount() {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  // Cut to 32 bits, so the count wraps about every 49.7 days.
  return static_cast<std::uint32_t>(elapsed.count());
}

ui::LocalTime QtEventLoop::CurrentLocalTime() {
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()};
}

void QtEventLoop::Post(Task task) {
  if (!task) return;
  QMetaObject::invokeMethod(&receiver_, std::move(task), Qt::QueuedConnection);
}

EventLoop::TimerId QtEventLoop::StartTimer(TimePoint due, Task task) {
  // Ids come from a counter that only counts up, so a stopped timer's id is not reused while the
  // counter runs.
  const TimerId id = nextLoopTimer_++;
  auto* timer = new QTimer(&receiver_);
  timer->setSingleShot(true);
  // A response time-out is counted in milliseconds, not within 5 %.
  timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer, &QTimer::timeout, timer, [this, id, task = std::move(task)] {
    const auto it = loopTimers_.find(id);
    // A timer stopped after its timeout was queued is no longer listed, so its task does not run.
    if (it == loopTimers_.end()) return;
    it->second->deleteLater();
    // Removed before the task runs, so the task may start new timers, and stopping this id from
    // inside it does nothing.
    loopTimers_.erase(it);
    task();
  });
  loopTimers_[id] = timer;
  // Rounded up so the task never fires before due; e.g. 2.3 ms left gives 3, a past due time gives
  // 0 and a far one is capped at the largest int.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
  timer->start(static_cast<int>(std::clamp<long long>(left, 0, std::numeric_limits<int>::max())));
  return id;
}

void QtEventLoop::StopTimer(TimerId id) {
  const auto it = loopTimers_.find(id);
  if (it == loopTimers_.end()) return;
  it->second->stop();
  // Not deleted here: the timer may be the one whose handler is running.
  it->second->deleteLater();
  loopTimers_.erase(it);
}

EventLoop::WatchId QtEventLoop::WatchReadable(int fd, Task ready) {
  // An invalid descriptor or an empty task gets id 0 and no notifier.
  if (fd < 0 || !ready) return 0;
  const WatchId id = nextLoopWatch_++;
  auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                   [ready = std::move(ready)] { ready(); });
  loopWatches_[id] = std::move(notifier);
  return id;
}

void QtEventLoop::EndWatch(WatchId id) {
  const auto it = loopWatches_.find(id);
  if (it == loopWatches_.end()) return;
  // Its callback may be the one running: disabled now, deleted by Qt later.
  it->second->setEnabled(false);
  // release() hands the notifier over to Qt's deferred delete, so erasing the map entry does not
  // destroy it.
  it->second.release()->deleteLater();
  loopWatches_.erase(it);
}

LocalTime QtEventLoop::LocalTimeAt(TimePoint when) const {
  // The local time is the current wall time plus the distance from now to `when` on the loop's own
  // clock.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
  const QDateTime at = QDateTime::currentDateTime().addMSecs(ms);
  const QDate d = at.date();
  const QTime t = at.time();
  return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()};
}

}  // namespace trainradio::gui
