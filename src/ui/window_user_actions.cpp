// What a user does to a window: the Qt view and the tests call these, and each
// acts only as far as the control would let a user act.

#include <algorithm>

#include "ui/host.h"
#include "ui/window.h"
#include "ui/window_kinds.h"

namespace trainradio::ui {

using namespace window_detail;

// Finds the run of controls around `index` bounded by kGroup styles: first walks back to the
// nearest kGroup control (or control 0), last walks on to the next one, exclusive. With kGroup on
// controls 2 and 5, index 3 gives 2 and 5.
std::pair<std::size_t, std::size_t> Window::RadioGroupOf(std::size_t index) const {
  std::size_t first = index;
  while (first > 0 && !(controls_[first].tpl.style & style::kGroup)) --first;
  std::size_t last = index + 1;
  while (last < controls_.size() && !(controls_[last].tpl.style & style::kGroup)) ++last;
  return {first, last};
}

bool Window::Click(int id) {
  Control* c = Find(id);
  if (!c) {
    // OK and Cancel still dispatch when the template has no such button, reaching OnOK and
    // OnCancel by default.
    if (id == kIdOk || id == kIdCancel) {
      DispatchCommand(id);
      return true;
    }
    return false;
  }
  if (!c->enabled || !c->visible || !IsButtonKind(c->tpl.kind)) return false;
  const bool choice = c->tpl.kind == ControlKind::kCheckBox || c->tpl.kind == ControlKind::kRadioButton;
  if (c->tpl.kind == ControlKind::kCheckBox) {
    c->check = c->check ? 0 : 1;
    Changed(id);
  } else if (c->tpl.kind == ControlKind::kRadioButton) {
    // The control's position in controls_ picks its group; only radio buttons there change, the
    // clicked one checked and the others cleared.
    const auto index = static_cast<std::size_t>(c - controls_.data());
    const auto [first, last] = RadioGroupOf(index);
    for (std::size_t i = first; i < last; ++i) {
      if (controls_[i].tpl.kind != ControlKind::kRadioButton) continue;
      const int want = i == index ? 1 : 0;
      if (controls_[i].check != want) {
        controls_[i].check = want;
        Changed(controls_[i].tpl.id);
      }
    }
  }
  // Check and radio states change before OnUserInput and the command run, so both see the new
  // state; other buttons skip OnUserInput.
  if (choice) OnUserInput(id);
  DispatchCommand(id);
  return true;
}

bool Window::ChooseMenu(int id) {
  for (const auto& popup : tpl_.menu) {
    for (const auto& item : popup.items) {
      if (item.id == id && id != 0) {
        // The check toggles before the command, so its handler reads the new state.
        if (item.checkable) SetMenuCheck(id, !IsMenuChecked(id));
        DispatchCommand(id);
        return true;
      }
    }
  }
  int owner = 0;
  if (FindMenuItem(id, &owner) == nullptr) return false;
  const Control& c = control(owner);
  // The menu of a control the user cannot reach cannot be opened either.
  if (!c.visible) return false;
  DispatchCommand(id);
  return true;
}

bool Window::IsMenuChecked(int id) const {
  for (const auto& c : controls_) {
    for (const auto& item : c.contextMenu) {
      if (item.id == id && id != 0) return item.checked;
    }
  }
  // Context-menu checks live on the items themselves; menu-bar checks live in menuChecks_, where a
  // missing id counts as unchecked.
  const auto it = menuChecks_.find(id);
  return it != menuChecks_.end() && it->second;
}

void Window::SetMenuCheck(int id, bool checked) {
  int owner = 0;
  if (MenuItem* item = FindMenuItem(id, &owner)) {
    if (item->checked == checked) return;
    item->checked = checked;
    Changed(owner);
    return;
  }
  if (IsMenuChecked(id) == checked) return;
  menuChecks_[id] = checked;
  // A menu-bar check belongs to the window as a whole, so the host hears of the window rather than
  // a control.
  windowHost_.WindowChanged(*this);
}

bool Window::Type(int id, const std::string& text) {
  Control* c = Find(id);
  if (!c || !c->enabled || !c->visible || c->readOnly || !IsTextKind(c->tpl.kind)) return false;
  std::string typed = text;
  // Filtering, upper-casing, then cutting to the limit in GBK bytes, in that order: a digits-only
  // field turns "12a3" into "123".
  if (c->tpl.style & style::kNumber) {
    typed.erase(std::remove_if(typed.begin(), typed.end(), [](char ch) { return ch < '0' || ch > '9'; }),
                typed.end());
  }
  if (c->tpl.style & style::kUpperCase) {
    for (auto& ch : typed) {
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
  }
  typed = CutToGbkBytes(typed, c->limit);
  // Typing into a combo clears its selection even when the text equals an item, which is why it
  // skips SetText and raises kEditChange itself.
  if (c->tpl.kind == ControlKind::kComboBox) {
    c->text = typed;
    c->curSel = -1;
    Changed(id);
    NotifyArgs args;
    DispatchNotify(id, Notify::kEditChange, args);
    OnUserInput(id);
    return true;
  }
  // Other edits go through SetText, which raises kEditChange before OnUserInput runs.
  SetText(id, typed);
  OnUserInput(id);
  return true;
}

bool Window::SelectItem(int id, int index) {
  Control* c = Find(id);
  if (!c || !c->enabled || !c->visible || !IsListKind(c->tpl.kind)) return false;
  if (index < 0 || index >= static_cast<int>(c->items.size())) return false;
  const bool tab = c->tpl.kind == ControlKind::kTab;
  NotifyArgs args;
  // Only tabs ask first: a kSelChanging handler that sets cancel keeps the current tab and makes
  // this return false.
  if (tab) {
    DispatchNotify(id, Notify::kSelChanging, args);
    if (args.cancel) return false;
  }
  SetCurSel(id, index);
  NotifyArgs changed;
  DispatchNotify(id, Notify::kSelChange, changed);
  // A tab change does not reach OnUserInput.
  if (!tab) OnUserInput(id);
  return true;
}

bool Window::DoubleClickItem(int id, int index) {
  // The item is selected first, so kSelChange comes before kDoubleClick, and a refused selection
  // stops both.
  if (!SelectItem(id, index)) return false;
  NotifyArgs args;
  DispatchNotify(id, Notify::kDoubleClick, args);
  return true;
}

bool Window::PressSpin(int id, int delta) {
  Control* c = Find(id);
  if (!c || !c->enabled || !c->visible || c->tpl.kind != ControlKind::kSpin) return false;
  NotifyArgs args;
  args.delta = delta;
  args.pos = c->pos;
  DispatchNotify(id, Notify::kSpinDelta, args);
  // A cancelled step leaves the position unchanged but still counts as user input.
  if (args.cancel) {
    OnUserInput(id);
    return true;
  }
  // Looked up again because the handler may have added controls, and growing controls_ can move
  // them and leave `c` dangling.
  Control& s = control(id);
  const int lo = std::min(s.rangeMin, s.rangeMax);
  const int hi = std::max(s.rangeMin, s.rangeMax);
  // A reversed range counts downwards on the up arrow, as the platform does.
  int next = s.pos + (s.rangeMin > s.rangeMax ? -delta : delta);
  // Past an end the position wraps to the other end with kWrap, else stops there: range 0..10, pos
  // 9 and delta 3 give 10, or 0 with kWrap.
  if (next > hi) next = (s.tpl.style & style::kWrap) ? lo : hi;
  if (next < lo) next = (s.tpl.style & style::kWrap) ? hi : lo;
  s.pos = next;
  Changed(id);
  // The buddy gets the new number through SetText, so it also raises kEditChange.
  if ((s.tpl.style & style::kSetBuddyInt) && s.tpl.buddy != 0 && HasControl(s.tpl.buddy)) {
    SetText(s.tpl.buddy, std::to_string(next));
  }
  OnUserInput(id);
  return true;
}

bool Window::Slide(int id, int pos) {
  Control* c = Find(id);
  if (!c || !c->enabled || !c->visible || c->tpl.kind != ControlKind::kTrackBar) return false;
  SetPos(id, pos);
  NotifyArgs args;
  // Reports the clamped position, not the one asked for.
  args.pos = control(id).pos;
  DispatchNotify(id, Notify::kScroll, args);
  OnUserInput(id);
  return true;
}

bool Window::ChoosePoint(int id, int series, int index) {
  const Control* c = Find(id);
  if (!c || !c->enabled || !c->visible || c->tpl.kind != ControlKind::kChart) return false;
  const std::vector<ChartSeries>& all = c->chart.series;
  if (series < 0 || series >= static_cast<int>(all.size())) return false;
  if (index < 0 || index >= static_cast<int>(all[static_cast<std::size_t>(series)].points.size())) return false;
  NotifyArgs args;
  args.delta = series;
  args.pos = index;
  DispatchNotify(id, Notify::kPointChosen, args);
  return true;
}

bool Window::LeaveField(int id) {
  // Unlike the other actions, this does not check whether the control is enabled or visible.
  if (!HasControl(id)) return false;
  NotifyArgs args;
  DispatchNotify(id, Notify::kKillFocus, args);
  return true;
}

// Goes through DispatchCommand, so a handler bound to OK takes precedence over OnOK.
void Window::PressEnter() { DispatchCommand(kIdOk); }

bool Window::PressShortcut(const std::string& keys) {
  if (keys.empty() || !IsVisible()) return false;
  for (const Control& c : controls_) {
    // The first shown, enabled control with these keys gets the click, and Click still refuses a
    // control that is not a button.
    if (c.tpl.shortcut == keys && c.visible && c.enabled) return Click(c.tpl.id);
  }
  return false;
}

bool Window::PressReturn(int id, bool shift) {
  Control* c = Find(id);
  // Enter on anything but a multi-line text control acts as the dialog's Enter and always counts
  // as handled.
  if (!c || !IsTextKind(c->tpl.kind) || !(c->tpl.style & style::kMultiLine)) {
    PressEnter();
    return true;
  }
  if (!c->enabled || !c->visible || c->readOnly) return false;
  if ((c->tpl.style & style::kReturnNotifies) && !shift) {
    NotifyArgs args;
    DispatchNotify(id, Notify::kReturn, args);
    return true;
  }
  // Without a caret the new line goes at the end, where typing goes on.
  return Type(id, c->text + "\r\n");
}
void Window::PressEscape() { DispatchCommand(kIdCancel); }
void Window::PressClose() { OnClose(); }

void Window::OnCommand(int id, CommandHandler handler) { commands_[id] = std::move(handler); }

}  // namespace trainradio::ui
