#pragma once
// A host without a display: windows live in memory, time is a virtual clock
// (or the real one, for end-to-end runs), and message boxes, file dialogs and
// modal dialogs are answered by scripts.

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
  // Handles every posted message that is waiting.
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
  struct Timer {
    std::uint64_t deadline = 0;
    int period = 0;
    std::uint64_t order = 0;
  };
  bool FireNextTimer(std::uint64_t until);
  bool PumpOne();

  Clock clock_;
  std::uint64_t virtualNow_ = 0;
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
  std::deque<std::pair<WindowHandle, Message>> posted_;
};

}  // namespace trainradio::ui
