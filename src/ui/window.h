#pragma once
// A dialog or page: its controls' live state and the handlers bound to its
// commands, notifications, timers and messages. A Host realises it on screen
// (Qt) or keeps it in memory (headless tests).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/control.h"
#include "ui/dialog_template.h"
#include "ui/geometry.h"
#include "ui/message.h"

namespace trainradio::ui {

class Host;
class WindowHost;

enum class Notify {
  kClicked,       // buttons (the command itself goes to OnCommand)
  kEditChange,    // edit or combo edit field text changed (by typing or by the program)
  kSelChange,     // list, combo, tab selection changed by the user
  kSelChanging,   // tab: selection about to change
  kDoubleClick,   // list box
  kSpinDelta,     // spin: position about to change by args.delta; set args.cancel to stop it
  kScroll,        // trackbar moved by the user
  kKillFocus,     // edit lost the focus
  kReturn,        // plain Enter in a multi-line edit with style::kReturnNotifies
  kPointChosen,   // chart: a point clicked; args.delta is its series, args.pos its index
};

struct NotifyArgs {
  int delta = 0;
  int pos = 0;
  bool cancel = false;
};

class Window {
 public:
  Window(Host& host, DialogTemplate tpl);
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  Host& host() const { return host_; }
  const DialogTemplate& dialogTemplate() const { return tpl_; }
  int templateId() const { return tpl_.id; }

  // --- life cycle -------------------------------------------------------
  // Creates the window (modeless) as a child of / owned by `parent`: builds the
  // controls, realises them in the host, runs OnInitDialog. Hidden until Show.
  void Create(Window* parent);
  // Runs the dialog modally and returns the value given to EndDialog.
  int RunModal(Window* owner);
  void EndDialog(int result);
  bool Exists() const { return created_; }
  bool IsModalRunning() const { return modalRunning_; }
  // EndDialog was called during the current modal run.
  bool ModalEnded() const { return modalEnded_; }
  int modalResult() const { return modalResult_; }
  WindowHandle handle() const { return handle_; }
  Window* parent() const { return parent_; }

  void Show(bool visible);
  bool IsVisible() const { return visible_; }
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& caption);

  // Geometry in pixels: top-level windows on the desktop, children inside the
  // parent's client area.
  Rect WindowRect() const;
  Size ClientSize() const;
  void MoveWindow(const Rect& rect);
  void SetFocusToWindow();
  // Keyboard focus to a control, e.g. the first field a check refused.
  void FocusControl(int id);

  // --- controls, as the program sets and reads them -----------------------
  bool HasControl(int id) const;
  Control& control(int id);
  const Control& control(int id) const;
  const std::vector<Control>& controls() const { return controls_; }
  // Adds a control after creation (a status bar).
  void AddControl(const ControlTemplate& tpl);

  std::string GetText(int id) const;
  // Sets a control's text; an edit or combo edit field raises kEditChange.
  void SetText(int id, const std::string& text);
  // Adds `tail` at the end of a control's text, in time proportional to the
  // tail (a log); raises kEditChange as SetText does.
  void AppendText(int id, std::string_view tail);
  // Leading integer of the text like the platform's integer read; ok=false when none.
  int GetInt(int id, bool* ok = nullptr) const;
  void SetInt(int id, int value);
  void SetLimit(int id, int bytes);

  bool IsChecked(int id) const;
  void SetCheck(int id, bool checked);
  // Checks `id` and unchecks the other buttons from `first` to `last`.
  void CheckRadio(int first, int last, int id);
  // Id of the checked button from first to last, or 0.
  int CheckedRadio(int first, int last) const;

  void Enable(int id, bool enabled);
  bool IsEnabled(int id) const;
  void ShowControl(int id, bool visible);
  bool IsControlVisible(int id) const;
  void SetReadOnly(int id, bool readOnly);

  // Lists, combos, tabs.
  int AddItem(int id, const std::string& text);
  void InsertItem(int id, int index, const std::string& text);
  void DeleteItem(int id, int index);
  void ClearItems(int id);
  int ItemCount(int id) const;
  std::string ItemText(int id, int index) const;
  int CurSel(int id) const;
  // Selects by index (-1: none) without a notification; combo text follows.
  void SetCurSel(int id, int index);
  // Index of the first item equal to text, or -1.
  int FindItemExact(int id, const std::string& text) const;
  void SetHorizontalExtent(int id, int pixels);
  void SetItemEnabled(int id, int index, bool enabled);

  // Spins and trackbars.
  void SetRange(int id, int min, int max);
  void SetPos(int id, int pos);
  int GetPos(int id) const;

  // Status bar.
  void SetStatusParts(int id, const std::vector<int>& rightEdges);
  void SetStatusText(int id, int part, const std::string& text);
  std::string StatusText(int id, int part) const;

  // Charts.
  void SetChart(int id, ChartModel chart);
  const ChartModel& Chart(int id) const;

  void SetTextColor(int id, std::optional<std::uint32_t> color);
  void SetTabColors(int id, const TabColors& colors);
  void SetToolTip(int id, const std::string& text);

  // Where a control sits now, in pixels of the client area: its template
  // rectangle, moved and grown with a resizable window.
  Rect ControlRect(int id) const;

  // --- what a user does (the Qt view and tests call these) -----------------
  // Click a button, check box, radio button or menu item. Ignored (false) for a
  // disabled or hidden control.
  bool Click(int id);
  // A menu-bar item or a context-menu item of a control; false for no such
  // item. A checkable menu-bar item toggles its check before its command runs.
  bool ChooseMenu(int id);
  // The check of a menu-bar item or of a control's context-menu item.
  bool IsMenuChecked(int id) const;
  void SetMenuCheck(int id, bool checked);
  // Type a text into an edit or combo edit field, replacing its text. Digits-only
  // edits drop other characters; the typing limit cuts the text.
  bool Type(int id, const std::string& text);
  bool SelectItem(int id, int index);  // list, combo, tab
  bool DoubleClickItem(int id, int index);
  bool PressSpin(int id, int delta);
  bool Slide(int id, int pos);
  bool LeaveField(int id);
  // Click point `index` of series `series` of a chart; false for a hidden or
  // disabled chart or a point it does not have.
  bool ChoosePoint(int id, int series, int index);
  void PressEnter();
  // Enter typed in edit `id`: a kReturnNotifies edit raises kReturn (Shift+Enter
  // adds a line break there); other multi-line edits add a line break; any
  // other control passes it on to PressEnter. False for a disabled, hidden or
  // read-only edit.
  bool PressReturn(int id, bool shift = false);
  // The keys of a button's shortcut ("Ctrl+R"): clicks the shown, enabled
  // button of this window that has them; false when none has.
  bool PressShortcut(const std::string& keys);
  void PressEscape();
  void PressClose();  // title-bar close

  // --- handler binding ---------------------------------------------------
  using CommandHandler = std::function<void()>;
  using NotifyHandler = std::function<void(NotifyArgs&)>;
  using TimerHandler = std::function<void()>;
  using MessageHandler = std::function<std::int64_t(const Message&)>;
  void OnCommand(int id, CommandHandler handler);
  void OnNotify(int id, Notify code, NotifyHandler handler);
  void OnTimer(int timerId, TimerHandler handler);
  void OnMessage(std::uint32_t msg, MessageHandler handler);

  // Timers of this window; setting a running timer restarts it.
  void SetTimer(int timerId, int milliseconds);
  void KillTimer(int timerId);
  bool IsTimerRunning(int timerId) const;

  // Message box owned by this window; returns the button pressed.
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags);

  // --- entry points for the host -----------------------------------------
  void DispatchCommand(int id);
  void DispatchNotify(int id, Notify code, NotifyArgs& args);
  void DispatchTimer(int timerId);
  std::int64_t DispatchMessage(const Message& message);
  void MarkTimerStopped(int timerId);
  void SetHostData(void* data) { hostData_ = data; }
  void* hostData() const { return hostData_; }
  void SetRectPixels(const Rect& rect) { rect_ = rect; }
  const Rect& rectPixels() const { return rect_; }

 protected:
  virtual void OnInitDialog() {}
  // After the window was shown or hidden (by the program or the user).
  virtual void OnShowWindow(bool visible) { (void)visible; }
  // After the user acted on control `id`: a check or radio button clicked,
  // text typed, an item chosen in a list or combo box, a spin pressed (after
  // its handler), a trackbar moved. Never for a change the program makes.
  virtual void OnUserInput(int id) { (void)id; }
  // Enter and the OK button: ends a modal dialog with kIdOk by default.
  virtual void OnOK();
  // Escape and the Cancel button: ends a modal dialog with kIdCancel by default.
  virtual void OnCancel();
  // Title-bar close: OnCancel by default.
  virtual void OnClose();
  // A modeless window ending itself: hides it by default.
  virtual void OnEndModeless(int result);

 private:
  void BuildControls();
  void Changed(int id);
  // Sets a control's on/off state, telling the host only of a real change.
  void SetState(int id, bool Control::*state, bool value);
  Control* Find(int id);
  const Control* Find(int id) const;
  std::pair<std::size_t, std::size_t> RadioGroupOf(std::size_t index) const;
  MenuItem* FindMenuItem(int itemId, int* controlId);

  Host& host_;
  WindowHost& windowHost_;  // the host's side for this window's own life
  DialogTemplate tpl_;
  std::vector<Control> controls_;
  std::map<int, bool> menuChecks_;
  std::string caption_;
  Window* parent_ = nullptr;
  WindowHandle handle_ = kNoWindow;
  bool created_ = false;
  bool visible_ = false;
  bool modalRunning_ = false;
  bool modalEnded_ = false;
  int modalResult_ = 0;
  Rect rect_;
  void* hostData_ = nullptr;
  std::map<int, CommandHandler> commands_;
  std::map<std::pair<int, Notify>, NotifyHandler> notifies_;
  std::map<int, TimerHandler> timers_;
  std::map<std::uint32_t, MessageHandler> messages_;
  std::map<int, bool> runningTimers_;
};

}  // namespace trainradio::ui
