/*
 * Implements a host without a display: windows, their pixel rectangles and their timers live in
 * maps, and modal runs, message boxes and file dialogs are answered from queues the test fills
 * beforehand. Posted window messages and event-loop tasks share one mutex-guarded deque, the only
 * state other threads touch; PumpOne takes items from it one at a time on the caller's thread.
 * FireNextTimer merges window timers and loop timers into one order, by deadline and then by start
 * order, and with the virtual clock each firing moves virtualNow_ forward to that deadline.
 * Advance and RunUntil combine pumping, timer firing and descriptor polling; nothing runs between
 * those calls.
 */
#include "ui/headless_host.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

namespace trainradio::ui {

namespace {

// Pixel sizes added around a popup's client area: kFrame on each side, kCaption above, and kMenu
// when the template names a menu. Realize adds them and ClientSize subtracts the same amounts, so
// the two stay inverse.
constexpr int kFrame = 4;
constexpr int kCaption = 23;
constexpr int kMenu = 20;

// Monotonic milliseconds; only the difference from realStart_ is used as time.
std::uint64_t SteadyMilliseconds() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

}  // namespace

// realStart_ is taken at construction, so real-clock time from NowMilliseconds starts near 0, like
// the virtual clock.
HeadlessHost::HeadlessHost(Clock clock) : clock_(clock), realStart_(SteadyMilliseconds()) {}

HeadlessHost::~HeadlessHost() {
  // Only windows still in windows_ are reached here; Unregister has already removed the others.
  for (auto& [handle, window] : windows_) window->SetHostData(nullptr);
}

void HeadlessHost::ScriptModal(int templateId, ModalScript script) {
  // Appended, so RunModal finds the earliest queued script for a template, and scripts for other
  // templates keep their places.
  modalScripts_.emplace_back(templateId, std::move(script));
}

void HeadlessHost::SetDefaultModal(int templateId, ModalScript script) {
  // Replaces any earlier default for the template; RunModal copies it on each run instead of using
  // it up.
  defaultModals_[templateId] = std::move(script);
}

void HeadlessHost::AnswerMessageBox(int answer) { messageBoxAnswers_.push_back(answer); }

// Rules are checked in the order added, and the first match wins over any queued answer; a rule
// with an empty part matches every text.
void HeadlessHost::AnswerMessageBoxesContaining(std::string part, int answer) {
  messageBoxRules_.emplace_back(std::move(part), answer);
}

// A queued nullopt makes that dialog report a cancel.
void HeadlessHost::AnswerFileDialog(std::optional<std::string> path) {
  fileAnswers_.push_back(std::move(path));
}

std::vector<std::string> HeadlessHost::MessageBoxTexts() const {
  std::vector<std::string> texts;
  for (const auto& box : messageBoxes_) texts.push_back(box.text);
  return texts;
}

std::uint64_t HeadlessHost::NowMilliseconds() const {
  // Virtual: the atomic counter moved by timers, Advance and Sleep. Real: steady time since
  // construction.
  return clock_ == Clock::kVirtual ? virtualNow_.load() : SteadyMilliseconds() - realStart_;
}

WindowHandle HeadlessHost::Register(Window& window) {
  // Handles start at 1 and are never reused, since nextHandle_ only grows.
  const WindowHandle handle = nextHandle_++;
  windows_[handle] = &window;
  return handle;
}

void HeadlessHost::Realize(Window& window) {
  const auto& tpl = window.dialogTemplate();
  const BaseUnits units = DialogBaseUnits();
  // Dialog units become pixels; for a child this client-sized rectangle at 0,0 is the whole
  // rectangle.
  Rect rect{0, 0, units.ToPixelsX(tpl.width), units.ToPixelsY(tpl.height)};
  if (tpl.kind == DialogKind::kPopup) {
    // A popup gets its frame, caption and optional menu added and is then centred: a 300x200
    // client with a menu on a 1920x1080 desktop becomes 308x251 at (806, 414).
    rect.width += 2 * kFrame;
    rect.height += kCaption + 2 * kFrame + (tpl.menu.empty() ? 0 : kMenu);
    rect.x = (desktop_.width - rect.width) / 2;
    rect.y = (desktop_.height - rect.height) / 2;
  }
  // An existing rectangle is kept, so a window moved before it is realised, or realised twice,
  // stays where it was.
  if (rects_.find(window.handle()) == rects_.end()) rects_[window.handle()] = rect;
  window.SetRectPixels(rects_[window.handle()]);
}

void HeadlessHost::Unregister(Window& window) {
  // Drops the rectangle and every window timer of this handle, so FireNextTimer cannot dispatch to
  // it; loop timers belong to no window and stay.
  windows_.erase(window.handle());
  rects_.erase(window.handle());
  for (auto it = timers_.begin(); it != timers_.end();) {
    // erase returns the next iterator, so the loop moves on without touching an erased element.
    it = it->first.first == window.handle() ? timers_.erase(it) : std::next(it);
  }
}

// With no view kept, control and window changes need no work.
void HeadlessHost::ControlChanged(Window&, int) {}
void HeadlessHost::WindowChanged(Window&) {}

Rect HeadlessHost::WindowRect(const Window& window) const {
  auto it = rects_.find(window.handle());
  return it == rects_.end() ? Rect{} : it->second;
}

Size HeadlessHost::ClientSize(const Window& window) const {
  const Rect r = WindowRect(window);
  // A child's client area is its whole rectangle; a popup loses the amounts Realize added.
  if (window.dialogTemplate().kind == DialogKind::kChild) return {r.width, r.height};
  return {r.width - 2 * kFrame,
          r.height - kCaption - 2 * kFrame - (window.dialogTemplate().menu.empty() ? 0 : kMenu)};
}

void HeadlessHost::MoveWindow(Window& window, const Rect& rect) {
  rects_[window.handle()] = rect;
  window.SetRectPixels(rect);
}

void HeadlessHost::SetFocus(Window& window) {
  // Focusing the window itself resets focusControl_ to 0, meaning no control.
  focus_ = window.handle();
  focusControl_ = 0;
}

void HeadlessHost::FocusControl(Window& window, int controlId) {
  focus_ = window.handle();
  focusControl_ = controlId;
}

int HeadlessHost::RunModal(Window& window, Window*) {
  // After Quit, every new modal run returns Cancel at once, without showing the window or running
  // a script.
  if (quitStatus_) return kIdCancel;
  // A dialog already ended returns its stored result without a run.
  if (window.ModalEnded()) return window.modalResult();
  window.Show(true);
  // modalStack_ lets Quit end every open modal, including nested runs started inside a script.
  modalStack_.push_back(&window);
  ModalScript script;
  // Takes the first queued script for this template and erases it, so each queued script is used
  // once, in the order given.
  for (auto it = modalScripts_.begin(); it != modalScripts_.end(); ++it) {
    if (it->first == window.templateId()) {
      script = std::move(it->second);
      modalScripts_.erase(it);
      break;
    }
  }
  // With no queued script, the template's default is copied, so it stays for later runs.
  if (!script) {
    auto def = defaultModals_.find(window.templateId());
    if (def != defaultModals_.end()) script = def->second;
  }
  if (script) {
    script(window);
  } else {
    // Runs with neither script are recorded and end with Cancel below.
    unscriptedModals_.push_back(window.templateId());
  }
  // A script that returns without ending the dialog leaves it to be cancelled here, so RunModal
  // never waits.
  if (!window.ModalEnded()) window.EndDialog(kIdCancel);
  modalStack_.pop_back();
  window.Show(false);
  return window.modalResult();
}

// RunModal returns as soon as its script does, so there is nothing to wake.
void HeadlessHost::EndModal(Window&, int) {}

void HeadlessHost::SetTimer(Window& window, int timerId, int milliseconds) {
  // A period below 1 ms becomes 1, so a repeating timer always moves its deadline forward and
  // Advance cannot keep firing it at one instant.
  if (milliseconds < 1) milliseconds = 1;
  // Setting an existing id replaces its deadline and order, restarting it from now; timerOrder_ is
  // shared with loop timers, so equal deadlines fire in start order across both kinds.
  timers_[{window.handle(), timerId}] =
      Timer{NowMilliseconds() + static_cast<std::uint64_t>(milliseconds), milliseconds, timerOrder_++};
}

void HeadlessHost::KillTimer(Window& window, int timerId) {
  timers_.erase({window.handle(), timerId});
}

// The target is looked up only when the message is pumped; if the window is gone by then, the
// message is dropped.
void HeadlessHost::Post(WindowHandle target, Message message) {
  Posted posted;
  posted.target = target;
  posted.message = std::move(message);
  Enqueue(std::move(posted));
}

void HeadlessHost::Enqueue(Posted posted) {
  {
    // The lock covers only the deque, so Post may be called from any thread; notifying after
    // unlocking wakes RunUntil's wait.
    std::lock_guard<std::mutex> lock(postMutex_);
    posted_.push_back(std::move(posted));
  }
  postCv_.notify_all();
}

bool HeadlessHost::PumpOne() {
  Posted item;
  {
    std::lock_guard<std::mutex> lock(postMutex_);
    // One item is taken at a time and the lock is released before it runs, so a handler can post
    // more items without deadlock.
    if (posted_.empty()) return false;
    item = std::move(posted_.front());
    posted_.pop_front();
  }
  // Tasks run whatever the windows are; a message needs a registered window for which Exists holds
  // at pump time.
  if (item.task) {
    item.task();
  } else if (Window* w = Find(item.target); w != nullptr && w->Exists()) {
    w->DispatchMessage(item.message);
  }
  return true;
}

int HeadlessHost::WatchFd(int fd, std::function<void()> onReadable) {
  // Returns 0 for a negative descriptor or an empty callback, the base class's "no watch" id; real
  // ids start at 1.
  if (fd < 0 || !onReadable) return 0;
  const int id = nextFdWatch_++;
  fdWatches_[id] = {fd, std::move(onReadable)};
  return id;
}

void HeadlessHost::UnwatchFd(int id) { fdWatches_.erase(id); }

int HeadlessHost::PollWatchedFds() {
  int ran = 0;
  // A callback may add or remove watches: look at a copy of the ids.
  std::vector<int> ids;
  for (const auto& [id, watch] : fdWatches_) ids.push_back(id);
  for (const int id : ids) {
    const auto it = fdWatches_.find(id);
    if (it == fdWatches_.end()) continue;
    pollfd p{it->second.first, POLLIN, 0};
    // Zero timeout: each descriptor is checked once without waiting, and only POLLIN counts, so a
    // hang-up alone does not run the callback.
    if (::poll(&p, 1, 0) <= 0 || (p.revents & POLLIN) == 0) continue;
    // The callback is copied out first, because it may remove its own watch and so destroy the
    // stored function while it runs.
    const std::function<void()> callback = it->second.second;
    callback();
    ++ran;
  }
  return ran;
}

void HeadlessHost::Pump() {
  // Drains the queue, including what handlers post meanwhile; the loop watches are polled once,
  // and if any ran, their posts are drained too.
  while (PumpOne()) {
  }
  if (PollLoopWatches() > 0) {
    while (PumpOne()) {
    }
  }
}

bool HeadlessHost::FireNextTimer(std::uint64_t until) {
  // Picks the due window timer with the earliest deadline, ties going to the smaller start order;
  // deadlines after `until` are skipped.
  auto best = timers_.end();
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->second.deadline > until) continue;
    if (best == timers_.end() || it->second.deadline < best->second.deadline ||
        (it->second.deadline == best->second.deadline && it->second.order < best->second.order)) {
      best = it;
    }
  }
  auto bestLoop = loopTimers_.end();
  for (auto it = loopTimers_.begin(); it != loopTimers_.end(); ++it) {
    if (it->second.deadline > until) continue;
    if (bestLoop == loopTimers_.end() || it->second.deadline < bestLoop->second.deadline ||
        (it->second.deadline == bestLoop->second.deadline && it->second.order < bestLoop->second.order)) {
      bestLoop = it;
    }
  }
  // A loop timer goes first only when strictly earlier, or equal with a smaller order: a window
  // timer at (deadline 50, order 3) against a loop timer at (50, 2) runs the loop timer.
  const bool loopFirst = bestLoop != loopTimers_.end() &&
                         (best == timers_.end() || bestLoop->second.deadline < best->second.deadline ||
                          (bestLoop->second.deadline == best->second.deadline &&
                           bestLoop->second.order < best->second.order));
  if (loopFirst) {
    const std::uint64_t deadline = bestLoop->second.deadline;
    // Loop timers fire once: the task is moved out and the entry erased before it runs, so the
    // task may start or stop timers without touching this iterator.
    const EventLoop::Task task = std::move(bestLoop->second.task);
    loopTimers_.erase(bestLoop);
    // The virtual clock only moves forward, to the fired deadline; an overdue timer leaves it as
    // it is.
    if (clock_ == Clock::kVirtual && deadline > virtualNow_) virtualNow_ = deadline;
    task();
    return true;
  }
  if (best == timers_.end()) return false;
  const auto key = best->first;
  // The next deadline counts from the clock after this jump: deadline 100 with period 30 is
  // rescheduled to 130.
  if (clock_ == Clock::kVirtual && best->second.deadline > virtualNow_) virtualNow_ = best->second.deadline;
  // Platform timers repeat until killed.
  best->second.deadline = NowMilliseconds() + static_cast<std::uint64_t>(best->second.period);
  // A fresh order puts the rescheduled timer behind others started earlier with the same deadline.
  best->second.order = timerOrder_++;
  // Rescheduling comes before dispatch, so a KillTimer or SetTimer from the handler wins; a window
  // missing from windows_ is not told.
  if (Window* w = Find(key.first)) w->DispatchTimer(key.second);
  return true;
}

void HeadlessHost::Advance(int milliseconds) {
  // Negative amounts count as 0. The target is fixed up front: at 1000, Advance(250) fires a 100
  // ms timer set at 1000 at 1100 and 1200, and the clock ends at 1250.
  const std::uint64_t target = NowMilliseconds() + static_cast<std::uint64_t>(milliseconds < 0 ? 0 : milliseconds);
  Pump();
  while (FireNextTimer(target)) Pump();
  // Raises the virtual clock to the target when no timer got that far.
  if (clock_ == Clock::kVirtual && virtualNow_ < target) virtualNow_ = target;
  Pump();
}

bool HeadlessHost::RunUntil(const std::function<bool()>& done, int timeoutMilliseconds) {
  // With the virtual clock, the timeout counts virtual milliseconds, which the Advance(1) steps
  // below move.
  const std::uint64_t end = NowMilliseconds() + static_cast<std::uint64_t>(timeoutMilliseconds);
  // The condition is looked at after every message, so that a test can stop
  // in the middle of a chain whose answers come faster than it looks.
  const auto pumpUntilDone = [&] {
    while (PumpOne()) {
      if (done()) return true;
    }
    return false;
  };
  while (true) {
    if (pumpUntilDone()) return true;
    // Fires every timer already due, pumping after each one so its messages are handled before the
    // next timer.
    while (FireNextTimer(NowMilliseconds())) {
      if (pumpUntilDone()) return true;
    }
    // Pumping follows only when a watch ran.
    if (PollLoopWatches() > 0 && pumpUntilDone()) return true;
    if (done()) return true;
    // Time is up: one last done() decides the result.
    if (NowMilliseconds() >= end) return done();
    if (clock_ == Clock::kVirtual) {
      // The virtual clock moves only here, 1 ms per round, so a virtual wait of T ms takes about T
      // rounds.
      Advance(1);
      continue;
    }
    // Real clock: waits until the earliest timer or the end, at most 20 ms, and wakes early when
    // something is posted; the cap also makes descriptor watches get polled again.
    std::uint64_t wake = end;
    for (const auto& [key, timer] : timers_) wake = std::min(wake, timer.deadline);
    for (const auto& [id, timer] : loopTimers_) wake = std::min(wake, timer.deadline);
    const std::uint64_t now = NowMilliseconds();
    // A deadline already past gives a zero wait, so the loop goes straight round.
    const auto wait = std::chrono::milliseconds(wake > now ? std::min<std::uint64_t>(wake - now, 20) : 0);
    std::unique_lock<std::mutex> lock(postMutex_);
    postCv_.wait_for(lock, wait, [this] { return !posted_.empty(); });
  }
}

int HeadlessHost::MessageBox(Window* owner, const std::string& text, const std::string& caption,
                             unsigned flags) {
  // Default answer: a Yes/No box gives Yes, or No when the second button is the default; other
  // boxes give OK, or Cancel when the second is the default and the box is not OK-only.
  const bool yesNo = (flags & mb::kButtonMask) == mb::kYesNo;
  const bool second = (flags & mb::kDefaultButton2) != 0 && (flags & mb::kButtonMask) != mb::kOk;
  int answer = yesNo ? (second ? kIdNo : kIdYes) : (second ? kIdCancel : kIdOk);
  // A matching rule does not use up a queued answer; the queue is read only when no rule matches.
  const auto rule = std::find_if(messageBoxRules_.begin(), messageBoxRules_.end(),
                                 [&text](const auto& r) { return text.find(r.first) != std::string::npos; });
  if (rule != messageBoxRules_.end()) {
    answer = rule->second;
  } else if (!messageBoxAnswers_.empty()) {
    answer = messageBoxAnswers_.front();
    messageBoxAnswers_.pop_front();
  }
  // Every box is recorded with the answer it got, and owner template 0 when it has no owner.
  messageBoxes_.push_back({owner ? owner->templateId() : 0, text, caption, flags, answer});
  return answer;
}

std::optional<std::string> HeadlessHost::FileDialog(Window*, const FileDialogRequest& request) {
  std::optional<std::string> answer;
  // With no queued answer, the dialog counts as cancelled.
  if (!fileAnswers_.empty()) {
    answer = fileAnswers_.front();
    fileAnswers_.pop_front();
  }
  const std::string& folder = request.initialFolder;
  // A bare name goes into the request's initial folder, adding '/' when the folder lacks one:
  // folder "/tmp" and answer "a" give "/tmp/a".
  if (answer && !folder.empty() && answer->find('/') == std::string::npos) {
    *answer = (folder.back() == '/' ? folder : folder + "/") + *answer;
  }
  // The extension is added only when the last path part has no dot: "x.d/a" with "ini" becomes
  // "x.d/a.ini".
  if (answer && !request.defaultExtension.empty()) {
    const auto slash = answer->find_last_of('/');
    const auto name = slash == std::string::npos ? *answer : answer->substr(slash + 1);
    if (name.find('.') == std::string::npos) *answer += "." + request.defaultExtension;
  }
  // The recorded folder is the request's initial folder, empty when the request gave none.
  fileDialogs_.push_back({request, folder, answer});
  return answer;
}

void HeadlessHost::Sleep(int milliseconds) {
  // Non-positive pauses do nothing. The virtual clock jumps without firing timers; those that fall
  // due fire at the next Advance or RunUntil.
  if (milliseconds <= 0) return;
  if (clock_ == Clock::kVirtual) {
    virtualNow_ += static_cast<std::uint64_t>(milliseconds);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

std::uint32_t HeadlessHost::TickCount() const {
  // Adds 100000 to the host milliseconds and keeps the low 32 bits, so the count wraps modulo
  // 2^32.
  return static_cast<std::uint32_t>(NowMilliseconds() + 100000);
}

LocalTime HeadlessHost::Now() const {
  // Real clock: wall-clock local time through the loop. Virtual: timeBase_ plus the virtual
  // milliseconds.
  if (clock_ == Clock::kReal) return loop_.LocalTimeAt(loop_.Now());
  return LocalTimeAtMilliseconds(NowMilliseconds());
}

LocalTime HeadlessHost::LocalTimeAtMilliseconds(std::uint64_t milliseconds) const {
  LocalTime t = timeBase_;
  // Carries from milliseconds up to days: a base of 23:59:59.900 plus 200 ms gives 00:00:00.100 on
  // the next day.
  std::uint64_t ms = static_cast<std::uint64_t>(t.millisecond) + milliseconds;
  t.millisecond = static_cast<int>(ms % 1000);
  std::uint64_t seconds = static_cast<std::uint64_t>(t.second) + ms / 1000;
  t.second = static_cast<int>(seconds % 60);
  std::uint64_t minutes = static_cast<std::uint64_t>(t.minute) + seconds / 60;
  t.minute = static_cast<int>(minutes % 60);
  std::uint64_t hours = static_cast<std::uint64_t>(t.hour) + minutes / 60;
  t.hour = static_cast<int>(hours % 24);
  t.day += static_cast<int>(hours / 24);  // tests never run past a month's end
  return t;
}

void HeadlessHost::Quit(int status) {
  // Only the first status is kept; later calls still end the open modals.
  if (!quitStatus_) quitStatus_ = status;
  // Ends every modal on the stack with Cancel, so each RunModal returns once its script does.
  for (Window* w : modalStack_) {
    if (!w->ModalEnded()) w->EndDialog(kIdCancel);
  }
}

Window* HeadlessHost::Find(WindowHandle handle) const {
  // Returns nullptr for handles never registered or already unregistered.
  auto it = windows_.find(handle);
  return it == windows_.end() ? nullptr : it->second;
}

}  // namespace trainradio::ui
