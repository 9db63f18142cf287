/*
 * Keeps a dialog's control state in memory and passes each change to the WindowHost, which mirrors
 * it on screen or leaves it in memory. Construction copies the template and builds one Control per
 * template entry. Create or RunModal then registers a handle, realises the window and runs
 * OnInitDialog before anything is shown. Setters find the Control by id and call Changed, which
 * reaches the host only while the window is created; text setters also raise kEditChange through
 * the bound notify handlers. Commands, notifications, timers and messages are looked up in maps
 * that the On* methods fill, and the host dispatches them; OK and Cancel fall back to ending the
 * dialog.
 */
#include "ui/window.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "core/gbk.h"
#include "ui/host.h"
#include "ui/int_text.h"
#include "ui/window_kinds.h"

namespace trainradio::ui {

namespace window_detail {

bool IsTextKind(ControlKind kind) {
  return kind == ControlKind::kEdit || kind == ControlKind::kComboBox;
}

// A combo box counts as both a text kind and a list kind, so it takes typing as well as item
// selection.
bool IsListKind(ControlKind kind) {
  return kind == ControlKind::kListBox || kind == ControlKind::kDropDownList ||
         kind == ControlKind::kComboBox || kind == ControlKind::kTab;
}

bool IsButtonKind(ControlKind kind) {
  return kind == ControlKind::kButton || kind == ControlKind::kDefaultButton ||
         kind == ControlKind::kCheckBox || kind == ControlKind::kRadioButton;
}

// Cuts UTF-8 text so that its GBK form has at most `bytes` bytes.
std::string CutToGbkBytes(const std::string& text, int bytes) {
  // A limit of zero or below means no limit, and text already within the limit comes back whole,
  // so the walk below runs only when a cut is needed.
  if (bytes <= 0 || GbkLength(text) <= static_cast<std::size_t>(bytes)) return text;
  std::string out;
  std::size_t used = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    // The UTF-8 lead byte gives the character's length: 0xF0 and up is four bytes, 0xE0 three,
    // 0xC0 two, anything lower one, so a stray continuation byte still moves the walk on by one.
    std::size_t len = 1;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    const std::string ch = text.substr(i, len);
    const std::size_t chBytes = GbkLength(ch);
    // Stops at the first character that would overflow, so no character is ever split: with a
    // limit of 5 and characters costing 2, 2 and 2 bytes, only the first two fit and used ends at
    // 4.
    if (used + chBytes > static_cast<std::size_t>(bytes)) break;
    out += ch;
    used += chBytes;
    i += len;
  }
  return out;
}

}  // namespace window_detail

using namespace window_detail;

Window::Window(Host& host, DialogTemplate tpl)
    : host_(host), windowHost_(host.windowHost()), tpl_(std::move(tpl)) {
  // The caption starts from the template; SetCaption changes only this live copy, and RunModal
  // resets it each run.
  caption_ = tpl_.caption;
  BuildControls();
}

Window::~Window() {
  // Only a window that got a handle from Create or RunModal was registered, so only that window is
  // unregistered.
  if (handle_ != kNoWindow) windowHost_.Unregister(*this);
}

// Rebuilds every control from the template and drops all live state; RunModal calls it, so each
// modal run starts from the designed values.
void Window::BuildControls() {
  controls_.clear();
  for (const auto& t : tpl_.controls) {
    Control c;
    c.tpl = t;
    // List-like kinds start with empty text because their text follows the selected item (see
    // SetCurSel), not the template text.
    c.text = (t.kind == ControlKind::kComboBox || t.kind == ControlKind::kListBox ||
              t.kind == ControlKind::kDropDownList || t.kind == ControlKind::kTab)
                 ? std::string()
                 : t.text;
    c.items = t.items;
    // Tabs keep one enabled flag per item, which the item methods keep in step with the items;
    // other kinds leave the list empty.
    if (t.kind == ControlKind::kTab) c.itemEnabled.assign(c.items.size(), true);
    c.enabled = (t.style & style::kDisabled) == 0;
    c.visible = (t.style & style::kHidden) == 0;
    c.readOnly = (t.style & style::kReadOnly) != 0;
    c.limit = t.limit;
    c.contextMenu = t.contextMenu;
    // Spins start with a 0..100 range; every other kind keeps the range Control starts with.
    if (t.kind == ControlKind::kSpin) {
      c.rangeMin = 0;
      c.rangeMax = 100;
    }
    controls_.push_back(std::move(c));
  }
}

void Window::Create(Window* parent) {
  // A second call does nothing, so it neither registers again nor runs OnInitDialog twice.
  if (created_) return;
  parent_ = parent;
  if (handle_ == kNoWindow) handle_ = windowHost_.Register(*this);
  // created_ must be set before Realize and OnInitDialog, or Changed would hold back the changes
  // the init code makes.
  created_ = true;
  visible_ = false;
  windowHost_.Realize(*this);
  OnInitDialog();
}

// Unlike Create, it rebuilds the controls and the caption on every run, so a reused dialog starts
// fresh, while handlers bound with the On* methods stay in place.
int Window::RunModal(Window* owner) {
  parent_ = owner;
  BuildControls();
  caption_ = tpl_.caption;
  if (handle_ == kNoWindow) handle_ = windowHost_.Register(*this);
  created_ = true;
  modalRunning_ = true;
  // Cleared for this run, so that EndDialog takes only the first result given during it.
  modalEnded_ = false;
  modalResult_ = 0;
  visible_ = false;
  windowHost_.Realize(*this);
  OnInitDialog();
  // OnInitDialog may already have ended the dialog; the host then returns at once.
  const int result = windowHost_.RunModal(*this, owner);
  // After the run the window counts as not created, so later setters stop reaching the host, and
  // every timer still marked running is killed so none fires on a closed dialog.
  modalRunning_ = false;
  created_ = false;
  visible_ = false;
  for (auto& [id, running] : runningTimers_) {
    if (running) windowHost_.KillTimer(*this, id);
  }
  runningTimers_.clear();
  return result;
}

void Window::EndDialog(int result) {
  // In a modal run only the first call counts: it stores the result and asks the host to end, and
  // later calls are ignored. A modeless window goes to OnEndModeless instead, which hides it by
  // default.
  if (modalRunning_) {
    if (modalEnded_) return;
    modalEnded_ = true;
    modalResult_ = result;
    windowHost_.EndModal(*this, result);
  } else {
    OnEndModeless(result);
  }
}

void Window::OnEndModeless(int /*result*/) { Show(false); }

void Window::Show(bool visible) {
  // Nothing happens when the state is unchanged, so OnShowWindow runs only on a real change.
  if (visible_ == visible) return;
  visible_ = visible;
  windowHost_.WindowChanged(*this);
  OnShowWindow(visible);
}

void Window::SetCaption(const std::string& caption) {
  caption_ = caption;
  windowHost_.WindowChanged(*this);
}

Rect Window::WindowRect() const { return windowHost_.WindowRect(*this); }
Size Window::ClientSize() const { return windowHost_.ClientSize(*this); }
void Window::MoveWindow(const Rect& rect) { windowHost_.MoveWindow(*this, rect); }
void Window::SetFocusToWindow() { windowHost_.SetFocus(*this); }

void Window::FocusControl(int id) {
  // An unknown id is ignored here, where control() would throw.
  if (HasControl(id)) windowHost_.FocusControl(*this, id);
}

Control* Window::Find(int id) {
  for (auto& c : controls_) {
    // Controls with the kIdStatic id are never found, so any number of them may share it without
    // being addressable; otherwise the first control with the id wins.
    if (c.tpl.id == id && id != kIdStatic) return &c;
  }
  return nullptr;
}

const Control* Window::Find(int id) const {
  for (const auto& c : controls_) {
    if (c.tpl.id == id && id != kIdStatic) return &c;
  }
  return nullptr;
}

bool Window::HasControl(int id) const { return Find(id) != nullptr; }

Control& Window::control(int id) {
  Control* c = Find(id);
  // Throws std::out_of_range naming the dialog and the id, so every setter and getter that goes
  // through here fails loudly on a wrong id.
  if (!c) throw std::out_of_range("dialog " + std::to_string(tpl_.id) + " has no control " + std::to_string(id));
  return *c;
}

const Control& Window::control(int id) const {
  const Control* c = Find(id);
  if (!c) throw std::out_of_range("dialog " + std::to_string(tpl_.id) + " has no control " + std::to_string(id));
  return *c;
}

void Window::AddControl(const ControlTemplate& tpl) {
  // The control is appended to the template too, so the BuildControls at the start of each
  // RunModal keeps it.
  tpl_.controls.push_back(tpl);
  Control c;
  c.tpl = tpl;
  c.text = tpl.text;
  c.items = tpl.items;
  c.enabled = (tpl.style & style::kDisabled) == 0;
  c.visible = (tpl.style & style::kHidden) == 0;
  c.contextMenu = tpl.contextMenu;
  controls_.push_back(std::move(c));
  // A created window is realised again so the host picks up the new control.
  if (created_) windowHost_.Realize(*this);
}

void Window::Changed(int id) {
  // Before creation, or after a modal run, changes stay in memory only; Realize later takes the
  // state as it then stands.
  if (created_) windowHost_.ControlChanged(*this, id);
}

std::string Window::GetText(int id) const { return control(id).text; }

void Window::SetText(int id, const std::string& text) {
  Control& c = control(id);
  c.text = text;
  // A combo's selection follows its text: an exact item match selects that index, and any other
  // text leaves -1.
  if (c.tpl.kind == ControlKind::kComboBox) c.curSel = FindItemExact(id, text);
  Changed(id);
  // Raised for program changes as well as typing; OnUserInput is never called from here.
  if (IsTextKind(c.tpl.kind)) {
    NotifyArgs args;
    DispatchNotify(id, Notify::kEditChange, args);
  }
}

void Window::AppendText(int id, std::string_view tail) {
  Control& c = control(id);
  c.text.append(tail);
  if (c.tpl.kind == ControlKind::kComboBox) c.curSel = FindItemExact(id, c.text);
  // Only the tail's length goes to the host, so a long log is not sent again in full.
  if (created_) windowHost_.ControlTextAppended(*this, id, tail.size());
  if (IsTextKind(c.tpl.kind)) {
    NotifyArgs args;
    DispatchNotify(id, Notify::kEditChange, args);
  }
}

int Window::GetInt(int id, bool* ok) const {
  const LeadingInt scanned = ScanLeadingInt(control(id).text);
  if (ok) *ok = scanned.any;
  // Values beyond the int range are clamped: the text "99999999999" gives 2147483647. ok is false
  // when no digit was read.
  return static_cast<int>(std::clamp<long long>(scanned.value, INT32_MIN, INT32_MAX));
}

void Window::SetInt(int id, int value) { SetText(id, std::to_string(value)); }

void Window::SetLimit(int id, int bytes) {
  control(id).limit = bytes;
  Changed(id);
}

bool Window::IsChecked(int id) const { return control(id).check != 0; }

void Window::SetCheck(int id, bool checked) {
  Control& c = control(id);
  c.check = checked ? 1 : 0;
  Changed(id);
}

void Window::CheckRadio(int first, int last, int id) {
  for (auto& c : controls_) {
    // Radio buttons and check boxes in the id range are set, all but `id` unchecked; controls
    // outside the range stay as they are, and only those whose check changes are reported.
    if (c.tpl.id >= first && c.tpl.id <= last &&
        (c.tpl.kind == ControlKind::kRadioButton || c.tpl.kind == ControlKind::kCheckBox)) {
      const int want = c.tpl.id == id ? 1 : 0;
      if (c.check != want) {
        c.check = want;
        Changed(c.tpl.id);
      }
    }
  }
}

int Window::CheckedRadio(int first, int last) const {
  for (const auto& c : controls_) {
    // The first checked control in control order whose id is in range wins, whatever its kind; 0
    // when none is checked.
    if (c.tpl.id >= first && c.tpl.id <= last && c.check) return c.tpl.id;
  }
  return 0;
}

void Window::SetState(int id, bool Control::*state, bool value) {
  Control& c = control(id);
  // Through the member pointer one method serves both enabled and visible, and an unchanged value
  // is not reported.
  if (c.*state == value) return;
  c.*state = value;
  Changed(id);
}

void Window::Enable(int id, bool enabled) { SetState(id, &Control::enabled, enabled); }

bool Window::IsEnabled(int id) const { return control(id).enabled; }

void Window::ShowControl(int id, bool visible) { SetState(id, &Control::visible, visible); }

bool Window::IsControlVisible(int id) const { return control(id).visible; }

void Window::SetReadOnly(int id, bool readOnly) {
  control(id).readOnly = readOnly;
  // Unlike Enable and ShowControl, this reports to the host even when the value did not change.
  Changed(id);
}

void Window::SetRange(int id, int min, int max) {
  Control& c = control(id);
  c.rangeMin = min;
  c.rangeMax = max;
  Changed(id);
}

void Window::SetPos(int id, int pos) {
  Control& c = control(id);
  // A reversed range (min above max) is kept as set and the position is clamped to the sorted
  // bounds: with range 10..0, pos 15 gives 10.
  const int lo = std::min(c.rangeMin, c.rangeMax);
  const int hi = std::max(c.rangeMin, c.rangeMax);
  c.pos = std::clamp(pos, lo, hi);
  Changed(id);
}

int Window::GetPos(int id) const { return control(id).pos; }

void Window::SetStatusParts(int id, const std::vector<int>& rightEdges) {
  Control& c = control(id);
  c.statusEdges = rightEdges;
  // One text per part; shrinking drops the texts past the new count, and growing adds empty ones.
  c.statusTexts.resize(rightEdges.size());
  Changed(id);
}

void Window::SetStatusText(int id, int part, const std::string& text) {
  Control& c = control(id);
  if (part < 0) return;
  // A part past the current count grows the text list, so texts may outnumber the edges; a
  // negative part is ignored.
  if (static_cast<std::size_t>(part) >= c.statusTexts.size()) {
    c.statusTexts.resize(static_cast<std::size_t>(part) + 1);
  }
  c.statusTexts[static_cast<std::size_t>(part)] = text;
  Changed(id);
}

std::string Window::StatusText(int id, int part) const {
  const Control& c = control(id);
  if (part < 0 || static_cast<std::size_t>(part) >= c.statusTexts.size()) return {};
  return c.statusTexts[static_cast<std::size_t>(part)];
}

void Window::SetTextColor(int id, std::optional<std::uint32_t> color) {
  Control& c = control(id);
  if (c.textColor == color) return;
  c.textColor = color;
  Changed(id);
}

void Window::SetTabColors(int id, const TabColors& colors) {
  control(id).tabColors = colors;
  Changed(id);
}

void Window::SetToolTip(int id, const std::string& text) {
  control(id).toolTip = text;
  Changed(id);
}

MenuItem* Window::FindMenuItem(int itemId, int* controlId) {
  // Id 0 never matches. Every control's context menu is searched in control order, the first match
  // wins, and its owner's id goes to controlId.
  if (itemId == 0) return nullptr;
  for (auto& c : controls_) {
    for (auto& item : c.contextMenu) {
      if (item.id == itemId) {
        if (controlId) *controlId = c.tpl.id;
        return &item;
      }
    }
  }
  return nullptr;
}

Rect Window::ControlRect(int id) const {
  const Control& c = control(id);
  const BaseUnits units = host_.DialogBaseUnits();
  const Rect& du = c.tpl.rect;
  const int x = units.ToPixelsX(du.x);
  const int y = units.ToPixelsY(du.y);
  // The template rectangle's corners are converted from dialog units to pixels, so the width is
  // the converted right edge minus the converted left edge rather than a converted width.
  const Rect designed{x, y, units.ToPixelsX(du.right()) - x, units.ToPixelsY(du.bottom()) - y};
  // A fixed-size window, or one not yet created, uses the designed rectangle; otherwise
  // AnchoredRect moves and grows it from the designed client size to the current one according to
  // the control's style.
  if (!tpl_.resizable || !created_) return designed;
  const Size designClient{units.ToPixelsX(tpl_.width), units.ToPixelsY(tpl_.height)};
  return AnchoredRect(designed, c.tpl.style, designClient, ClientSize());
}

void Window::OnNotify(int id, Notify code, NotifyHandler handler) {
  // A later binding for the same id and code replaces the earlier one, so each pair has one
  // handler; timers and messages bind the same way.
  notifies_[{id, code}] = std::move(handler);
}
void Window::OnTimer(int timerId, TimerHandler handler) { timers_[timerId] = std::move(handler); }
void Window::OnMessage(std::uint32_t msg, MessageHandler handler) {
  messages_[msg] = std::move(handler);
}

void Window::SetTimer(int timerId, int milliseconds) {
  // Marked running before the host is asked, so RunModal can kill it at the end; the host clears
  // the mark through MarkTimerStopped.
  runningTimers_[timerId] = true;
  windowHost_.SetTimer(*this, timerId, milliseconds);
}

void Window::KillTimer(int timerId) {
  runningTimers_[timerId] = false;
  windowHost_.KillTimer(*this, timerId);
}

bool Window::IsTimerRunning(int timerId) const {
  auto it = runningTimers_.find(timerId);
  return it != runningTimers_.end() && it->second;
}

void Window::MarkTimerStopped(int timerId) { runningTimers_[timerId] = false; }

int Window::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  return host_.MessageBox(this, text, caption, flags);
}

void Window::DispatchCommand(int id) {
  auto it = commands_.find(id);
  // A bound handler replaces the default: OK and Cancel fall back to OnOK and OnCancel only when
  // nothing is bound to them, and any other unbound id is ignored.
  if (it != commands_.end()) {
    it->second();
    return;
  }
  if (id == kIdOk) OnOK();
  else if (id == kIdCancel) OnCancel();
}

void Window::DispatchNotify(int id, Notify code, NotifyArgs& args) {
  auto it = notifies_.find({id, code});
  if (it != notifies_.end()) it->second(args);
}

void Window::DispatchTimer(int timerId) {
  auto it = timers_.find(timerId);
  if (it != timers_.end()) it->second();
}

std::int64_t Window::DispatchMessage(const Message& message) {
  auto it = messages_.find(message.id);
  if (it != messages_.end()) return it->second(message);
  // An unhandled message yields 0.
  return 0;
}

void Window::OnOK() { EndDialog(kIdOk); }
void Window::OnCancel() { EndDialog(kIdCancel); }
void Window::OnClose() { OnCancel(); }

}  // namespace trainradio::ui
