// Timers, posted messages, modal runs and clocks of the Qt host.

#include "gui/qt_host.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include <unistd.h>

#include <any>
#include <chrono>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include "gui_test_support.h"
#include "ui/window.h"

namespace trainradio::gui {
namespace {

using testing::ScriptedWindow;
using testing::SmallDialog;
using testing::WaitUntil;

// A message number offset from ui::kWmUser, used by the two Post tests below to pick out their own
// message.
constexpr std::uint32_t kTestMessage = ui::kWmUser + 600;

// Covers three ways a modal run ends, each returning the value given to EndDialog or the pressed
// button's id, and checks that the dialog is hidden afterwards.
TEST(QtHostModalTest, RunsUntilEndDialog) {
  QtHost host;
  // Ended from a timer while the loop runs.
  ScriptedWindow timed(host, SmallDialog(910), [](ScriptedWindow& w) {
    w.OnTimer(7, [&w] { w.EndDialog(42); });
    w.SetTimer(7, 10);
  });
  EXPECT_EQ(timed.RunModal(nullptr), 42);
  // The handler never kills timer 7, so the test expects the end of the modal run to stop the
  // dialog's timers.
  EXPECT_FALSE(timed.IsTimerRunning(7));
  EXPECT_TRUE(host.WidgetOf(timed)->isHidden());

  // Ended by the user pressing the dialog's OK button.
  ScriptedWindow clicked(host, SmallDialog(911), [&host](ScriptedWindow& w) {
    // Giving the dialog widget as the context makes Qt queue the click into the running modal loop
    // and drop it if the widget is gone first.
    QTimer::singleShot(10, host.WidgetOf(w), [&host, &w] {
      qobject_cast<QPushButton*>(host.ControlWidget(w, ui::kIdOk))->click();
    });
  });
  EXPECT_EQ(clicked.RunModal(nullptr), ui::kIdOk);

  // Ended before it was shown.
  ScriptedWindow early(host, SmallDialog(912), [](ScriptedWindow& w) { w.EndDialog(ui::kIdCancel); });
  // EndDialog ran in the setup script, before RunModal showed anything, so the run returns at once
  // and the widget is never shown.
  EXPECT_EQ(early.RunModal(nullptr), ui::kIdCancel);
  EXPECT_TRUE(host.WidgetOf(early)->isHidden());

  // A second run of the same dialog starts afresh.
  EXPECT_EQ(timed.RunModal(nullptr), 42);
}

// An inner RunModal started from the outer dialog's timer handler blocks that handler until the
// inner run ends; Quit instead ends every run at once with kIdCancel.
TEST(QtHostModalTest, NestedRunsEndInnermostFirstAndQuitEndsAll) {
  QtHost host;
  int innerResult = 0;
  ui::Window inner(host, SmallDialog(921));
  ScriptedWindow outer(host, SmallDialog(920), [&](ScriptedWindow& w) {
    w.OnTimer(1, [&] {
      // Timers repeat, so killing this one first keeps another tick from starting a second nested
      // run while the inner loop is running.
      w.KillTimer(1);
      // Scheduled before the inner run because RunModal does not return until the run is ended;
      // the shot fires inside the inner loop.
      QTimer::singleShot(10, [&] { inner.EndDialog(5); });
      innerResult = inner.RunModal(&w);
      w.EndDialog(6);
    });
    w.SetTimer(1, 5);
  });
  EXPECT_EQ(outer.RunModal(nullptr), 6);
  EXPECT_EQ(innerResult, 5);

  ScriptedWindow quitting(host, SmallDialog(922), [&](ScriptedWindow& w) {
    w.OnTimer(1, [&] {
      w.KillTimer(1);
      QTimer::singleShot(10, [&] { host.Quit(3); });
      innerResult = inner.RunModal(&w);
    });
    w.SetTimer(1, 5);
  });
  EXPECT_EQ(quitting.RunModal(nullptr), ui::kIdCancel);
  EXPECT_EQ(innerResult, ui::kIdCancel);
  EXPECT_EQ(host.quitStatus(), 3);
  // After Quit no dialog runs any more.
  EXPECT_EQ(outer.RunModal(nullptr), ui::kIdCancel);
}

// The handler kills the timer on the third tick; the 50 ms wait then shows no fourth tick, and
// SetTimer on the same id starts it again.
TEST(QtHostTimerTest, RepeatsUntilKilledAndRestartsWhenSetAgain) {
  QtHost host;
  ui::Window window(host, SmallDialog(930));
  window.Create(nullptr);
  int fired = 0;
  window.OnTimer(3, [&] {
    if (++fired == 3) window.KillTimer(3);
  });
  window.SetTimer(3, 5);
  EXPECT_TRUE(WaitUntil([&] { return fired >= 3; }));
  // A predicate that never holds turns WaitUntil into a 50 ms wait that keeps the loop serving
  // events.
  WaitUntil([] { return false; }, 50);
  EXPECT_EQ(fired, 3);
  window.SetTimer(3, 5);
  EXPECT_TRUE(WaitUntil([&] { return fired >= 4; }));
  window.KillTimer(3);
}

// The window leaves scope with a 1 ms timer pending and before the loop ever runs, so any tick
// would come after destruction.
TEST(QtHostTimerTest, TimersOfADestroyedWindowDoNotFire) {
  QtHost host;
  int fired = 0;
  {
    ui::Window window(host, SmallDialog(931));
    window.Create(nullptr);
    window.OnTimer(1, [&] { ++fired; });
    window.SetTimer(1, 1);
  }
  WaitUntil([] { return false; }, 30);
  EXPECT_EQ(fired, 0);
}

TEST(QtHostPostTest, MessagesFromAnotherThreadArriveOnTheUiThread) {
  QtHost host;
  ui::Window window(host, SmallDialog(940));
  window.Create(nullptr);
  const auto uiThread = std::this_thread::get_id();
  std::vector<int> payloads;
  bool onUiThread = true;
  window.OnMessage(kTestMessage, [&](const ui::Message& m) -> std::int64_t {
    onUiThread = onUiThread && std::this_thread::get_id() == uiThread;
    payloads.push_back(std::any_cast<int>(m.payload));
    return 0;
  });
  std::thread reader([&host, handle = window.handle()] {
    for (int i = 0; i < 20; ++i) host.Post(handle, {kTestMessage, 0, 0, std::any(i)});
  });
  // Joining before the wait means all 20 posts are queued while this thread is blocked; the
  // handlers, and so the writes to payloads, run only inside WaitUntil on this thread.
  reader.join();
  ASSERT_TRUE(WaitUntil([&] { return payloads.size() == 20; }));
  EXPECT_TRUE(onUiThread);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(payloads[static_cast<std::size_t>(i)], i);
}

TEST(QtHostPostTest, MessagesForAGoneWindowAreDropped) {
  QtHost host;
  int received = 0;
  ui::WindowHandle handle = ui::kNoWindow;
  {
    ui::Window window(host, SmallDialog(941));
    window.Create(nullptr);
    window.OnMessage(kTestMessage, [&](const ui::Message&) -> std::int64_t { return ++received; });
    handle = window.handle();
    // Posted while the window lives, but the loop does not run before the scope ends, so this
    // message is also still pending when the window goes.
    host.Post(handle, {kTestMessage});
  }
  host.Post(handle, {kTestMessage});
  WaitUntil([] { return false; }, 30);
  EXPECT_EQ(received, 0);
}


TEST(QtHostClockTest, TickCountAndSleepUseRealTime) {
  QtHost host;
  const std::uint32_t before = host.TickCount();
  host.Sleep(20);
  // Unsigned subtraction gives the elapsed milliseconds even if the 32-bit counter wraps between
  // the two reads.
  EXPECT_GE(host.TickCount() - before, 20u);
  const ui::LocalTime now = host.Now();
  EXPECT_GE(now.year, 2024);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
}

}  // namespace
}  // namespace trainradio::gui

namespace trainradio::gui {
namespace {

using namespace std::chrono_literals;
using testing::WaitUntil;

TEST(QtEventLoopTest, TasksFromAnotherThreadRunOnTheUiThreadInOrder) {
  QtHost host;
  EventLoop& loop = host.eventLoop();
  const auto uiThread = std::this_thread::get_id();
  std::vector<int> seen;
  bool onUiThread = true;
  std::thread poster([&] {
    for (int i = 0; i < 20; ++i) {
      // i is captured by value so each task records its own number; the order in seen then proves
      // that tasks run in posting order.
      loop.Post([&, i] {
        onUiThread = onUiThread && std::this_thread::get_id() == uiThread;
        seen.push_back(i);
      });
    }
  });
  poster.join();
  ASSERT_TRUE(WaitUntil([&] { return seen.size() == 20; }));
  EXPECT_TRUE(onUiThread);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
}

TEST(QtEventLoopTest, ATimerFiresOnceNotBeforeItsDueTimeAndAStoppedOneNever) {
  QtHost host;
  EventLoop& loop = host.eventLoop();
  const EventLoop::TimePoint due = loop.Now() + 20ms;
  int fired = 0;
  EventLoop::TimePoint firedAt{};
  loop.StartTimer(due, [&] {
    ++fired;
    firedAt = loop.Now();
  });
  int stoppedFired = 0;
  // Due 10 ms before the other timer, so if StopTimer failed it would fire first and be counted
  // before fired reaches 1.
  const EventLoop::TimerId stopped = loop.StartTimer(due - 10ms, [&] { ++stoppedFired; });
  loop.StopTimer(stopped);
  ASSERT_TRUE(WaitUntil([&] { return fired == 1; }));
  WaitUntil([] { return false; }, 50);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(stoppedFired, 0);
  EXPECT_GE(firedAt, due);
}

TEST(QtEventLoopTest, AWatchRunsWhenItsDescriptorIsReadable) {
  QtHost host;
  EventLoop& loop = host.eventLoop();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string read;
  const EventLoop::WatchId watch = loop.WatchReadable(fds[0], [&] {
    char byte = 0;
    // Each call reads one byte, so building "ok" needs the callback to run again while the second
    // byte is still unread.
    if (::read(fds[0], &byte, 1) == 1) read += byte;
  });
  ASSERT_EQ(::write(fds[1], "ok", 2), 2);
  EXPECT_TRUE(WaitUntil([&] { return read == "ok"; }));
  loop.EndWatch(watch);
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace trainradio::gui
