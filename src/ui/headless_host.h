#pragma once
// A host without a display: windows live in memory, time is a virtual clock
// (or the real one, for end-to-end runs), and message boxes, file dialogs and
// modal dialogs are answered by scripts.
//
// Its event loop (eventLoop()) shares the host's order: tasks and posted
// window messages in one queue, loop timers and window timers by one deadline
// order (started first, fired first at equal deadlines). Pump runs the queue
// and then looks once at the loop's watched descriptors (timeout 0); Advance
// moves the virtual clock from deadline to deadline. Nothing runs unless the
// test pumps, advances or runs until something holds.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ui/host.h"
#include "ui/window.h"

namespace trainradio::ui {

struct ShownMessageBox {
  int ownerTemplateId = 0;  // 0 without owner
  std::string text;
  std::string caption;
  unsigned flags = 0;
  int answer = 0;
};

struct ShownFileDialog {
  FileDialogRequest request;
  std::string folder;  // the folder it opened in; "" for the working directory
  std::optional<std::string> answer;
};

class HeadlessHost : public Host, public WindowHost {
 public:
  enum class Clock { kVirtual, kReal };
  explicit HeadlessHost(Clock clock = Clock::kVirtual);
  ~HeadlessHost() override;

  // --- scripting ----------------------------------------------------------
  using ModalScript = std::function<void(Window&)>;
  // The next modal run of dialog `templateId` runs `script` (once). Scripts for
  // the same dialog are used in the order given.
  void ScriptModal(int templateId, ModalScript script);
  // Used for every run of `templateId` that has no queued script.
  void SetDefaultModal(int templateId, ModalScript script);
  // Answers for the next message boxes, in order; without one a box is answered
  // with its default button, as Enter would: the first (OK or Yes) unless the
  // flags make the second (Cancel or No) the default.
  void AnswerMessageBox(int answer);
  // Every later box whose text contains `part` is answered with `answer`,
  // ahead of the queued answers (a test that means the same to one question
  // wherever it comes).
  void AnswerMessageBoxesContaining(std::string part, int answer);
  void ClearMessageBoxRules() { messageBoxRules_.clear(); }
  // Answers for the next file dialogs (nullopt: cancelled); without one:
  // cancelled. A name without a slash is taken in the folder the dialog opened in.
  void AnswerFileDialog(std::optional<std::string> path);
  // What the next WritePdf calls return ("" until set: written). Nothing is
  // ever written; the requests are kept for the test to look at.
  void AnswerPdf(std::string error) { pdfError_ = std::move(error); }
  const std::vector<PdfRequest>& pdfRequests() const { return pdfRequests_; }
  // What DocumentsFolder() reports; "" (none) until set.
  void SetDocumentsFolder(std::string folder) { documentsFolder_ = std::move(folder); }

  const std::vector<ShownMessageBox>& messageBoxes() const { return messageBoxes_; }
  std::vector<std::string> MessageBoxTexts() const;
  void ClearMessageBoxes() { messageBoxes_.clear(); }
  const std::vector<ShownFileDialog>& fileDialogs() const { return fileDialogs_; }
  // Modal runs that had no script and were ended with Cancel.
  const std::vector<int>& unscriptedModals() const { return unscriptedModals_; }
  std::optional<int> quitStatus() const { return quitStatus_; }

  // --- time ---------------------------------------------------------------
  // Virtual clock: handles posted messages, then fires due timers in order
  // while the clock moves forward by `milliseconds`.
  void Advance(int milliseconds);
  // Handles every posted message and task that is waiting (also those they
  // post), then runs the loop's watches whose descriptor is readable now.
  void Pump();
  // Real clock: handles messages and timers until `done` holds or the time is
  // up; returns done(). With the virtual clock it advances in 1 ms steps.
  bool RunUntil(const std::function<bool()>& done, int timeoutMilliseconds);
  std::uint64_t NowMilliseconds() const;
  void SetLocalTimeBase(const LocalTime& base) { timeBase_ = base; }

  // --- WindowHost ---------------------------------------------------------
  WindowHandle Register(Window& window) override;
  void Realize(Window& window) override;
  void Unregister(Window& window) override;
  void ControlChanged(Window& window, int controlId) override;
  void WindowChanged(Window& window) override;
  Rect WindowRect(const Window& window) const override;
  Size ClientSize(const Window& window) const override;
  void MoveWindow(Window& window, const Rect& rect) override;
  void SetFocus(Window& window) override;
  void FocusControl(Window& window, int controlId) override;
  int RunModal(Window& window, Window* owner) override;
  void EndModal(Window& window, int result) override;
  void SetTimer(Window& window, int timerId, int milliseconds) override;
  void KillTimer(Window& window, int timerId) override;

  // --- Host ---------------------------------------------------------------
  WindowHost& windowHost() override { return *this; }
  EventLoop& eventLoop() override { return loop_; }
  Size DesktopSize() const override { return desktop_; }
  BaseUnits DialogBaseUnits() const override { return BaseUnits{}; }
  void Post(WindowHandle target, Message message) override;
  int MessageBox(Window* owner, const std::string& text, const std::string& caption,
                 unsigned flags) override;
  std::optional<std::string> FileDialog(Window* owner, const FileDialogRequest& request) override;
  std::string DocumentsFolder() const override { return documentsFolder_; }
  std::string WritePdf(const PdfRequest& request) override {
    pdfRequests_.push_back(request);
    return pdfError_;
  }
  void Sleep(int milliseconds) override;
  std::uint32_t TickCount() const override;
  LocalTime Now() const override;
  void Quit(int status) override;
  Window* Find(WindowHandle handle) const override;
  int WatchFd(int fd, std::function<void()> onReadable) override;
  void UnwatchFd(int id) override;

  // Test hook: runs the callback of every watched descriptor that is readable
  // now (a device plug, pull or re-plug fed to a recorded source); returns how
  // many ran. Nothing else looks at the descriptors, so tests decide when.
  int PollWatchedFds();

  WindowHandle focusWindow() const { return focus_; }
  // The control last given the focus (0: none since the window got it).
  int focusControl() const { return focusControl_; }
  void SetDesktopSize(Size size) { desktop_ = size; }

 private:
  // The event loop on this host's queue, timers and clock.
  class Loop final : public EventLoop {
   public:
    explicit Loop(HeadlessHost& host) : host_(host) {}
    void Post(Task task) override;
    TimerId StartTimer(TimePoint due, Task task) override;
    void StopTimer(TimerId id) override;
    WatchId WatchReadable(int fd, Task ready) override;
    void EndWatch(WatchId id) override;
    TimePoint Now() const override;
    LocalTime LocalTimeAt(TimePoint when) const override;

   private:
    HeadlessHost& host_;
  };
  struct Timer {
    std::uint64_t deadline = 0;
    int period = 0;
    std::uint64_t order = 0;
  };
  struct LoopTimer {
    std::uint64_t deadline = 0;
    std::uint64_t order = 0;
    EventLoop::Task task;
  };
  // A window message for `target`, or a task of the loop when `task` is set.
  struct Posted {
    WindowHandle target = kNoWindow;
    Message message;
    EventLoop::Task task;
  };
  bool FireNextTimer(std::uint64_t until);
  bool PumpOne();
  // Runs the loop watches whose descriptor is readable now; how many ran.
  int PollLoopWatches();
  // The host's milliseconds (NowMilliseconds) at which `when` has come.
  std::uint64_t HostMilliseconds(EventLoop::TimePoint when) const;
  LocalTime LocalTimeAtMilliseconds(std::uint64_t milliseconds) const;
  void Enqueue(Posted posted);

  Clock clock_;
  std::atomic<std::uint64_t> virtualNow_{0};
  std::uint64_t realStart_ = 0;
  LocalTime timeBase_{2026, 12, 15, 9, 30, 0, 0};
  Size desktop_{1920, 1080};
  std::string documentsFolder_;
  std::vector<PdfRequest> pdfRequests_;
  std::string pdfError_;
  WindowHandle nextHandle_ = 1;
  WindowHandle focus_ = kNoWindow;
  int focusControl_ = 0;
  std::map<WindowHandle, Window*> windows_;
  std::map<WindowHandle, Rect> rects_;
  std::map<std::pair<WindowHandle, int>, Timer> timers_;
  std::map<EventLoop::TimerId, LoopTimer> loopTimers_;
  EventLoop::TimerId nextLoopTimer_ = 1;
  std::map<EventLoop::WatchId, std::pair<int, EventLoop::Task>> loopWatches_;
  EventLoop::WatchId nextLoopWatch_ = 1;
  std::uint64_t timerOrder_ = 0;
  std::deque<std::pair<int, ModalScript>> modalScripts_;
  std::map<int, ModalScript> defaultModals_;
  std::deque<int> messageBoxAnswers_;
  std::vector<std::pair<std::string, int>> messageBoxRules_;
  std::deque<std::optional<std::string>> fileAnswers_;
  std::vector<ShownMessageBox> messageBoxes_;
  std::vector<ShownFileDialog> fileDialogs_;
  std::vector<int> unscriptedModals_;
  std::vector<Window*> modalStack_;
  std::optional<int> quitStatus_;
  std::map<int, std::pair<int, std::function<void()>>> fdWatches_;  // id -> descriptor, callback
  int nextFdWatch_ = 1;

  mutable std::mutex postMutex_;
  std::condition_variable postCv_;
  std::deque<Posted> posted_;

  Loop loop_{*this};
};

}  // namespace trainradio::ui
