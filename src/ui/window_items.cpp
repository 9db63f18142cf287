// The items of list boxes, drop-down lists, combo boxes and tabs.

#include <algorithm>
#include <utility>

#include "ui/host.h"
#include "ui/window.h"
#include "ui/window_kinds.h"

namespace trainradio::ui {

using namespace window_detail;

int Window::AddItem(int id, const std::string& text) {
  Control& c = control(id);
  int index = static_cast<int>(c.items.size());
  // Sorted controls insert after equal items (upper_bound), so duplicates keep their adding order:
  // items "a","c" plus "b" gives index 1.
  if (c.tpl.style & style::kSort) {
    auto it = std::upper_bound(c.items.begin(), c.items.end(), text);
    index = static_cast<int>(it - c.items.begin());
    c.items.insert(it, text);
  } else {
    c.items.push_back(text);
  }
  if (c.tpl.kind == ControlKind::kTab) c.itemEnabled.insert(c.itemEnabled.begin() + index, true);
  // In a sorted, non-tab control an insert at or before the selection moves it down one so the
  // same item stays selected; an unsorted append always lands after it.
  if (c.curSel >= index && c.tpl.kind != ControlKind::kTab && (c.tpl.style & style::kSort)) ++c.curSel;
  Changed(id);
  return index;
}

void Window::InsertItem(int id, int index, const std::string& text) {
  Control& c = control(id);
  // An index out of range appends.
  if (index < 0 || index > static_cast<int>(c.items.size())) index = static_cast<int>(c.items.size());
  c.items.insert(c.items.begin() + index, text);
  if (c.tpl.kind == ControlKind::kTab) c.itemEnabled.insert(c.itemEnabled.begin() + index, true);
  // Here the shift applies to every kind, tabs included.
  if (c.curSel >= index) ++c.curSel;
  Changed(id);
}

void Window::DeleteItem(int id, int index) {
  Control& c = control(id);
  if (index < 0 || index >= static_cast<int>(c.items.size())) return;
  c.items.erase(c.items.begin() + index);
  if (c.tpl.kind == ControlKind::kTab && index < static_cast<int>(c.itemEnabled.size())) {
    c.itemEnabled.erase(c.itemEnabled.begin() + index);
  }
  // Deleting the selected item leaves no selection; deleting one above it moves the selection up
  // one.
  if (c.curSel == index) c.curSel = -1;
  else if (c.curSel > index) --c.curSel;
  Changed(id);
}

void Window::ClearItems(int id) {
  Control& c = control(id);
  c.items.clear();
  c.itemEnabled.clear();
  c.curSel = -1;
  // Only a drop-down list's text is cleared; a combo keeps its typed text.
  if (c.tpl.kind == ControlKind::kDropDownList) c.text.clear();
  Changed(id);
}

int Window::ItemCount(int id) const { return static_cast<int>(control(id).items.size()); }

std::string Window::ItemText(int id, int index) const {
  const Control& c = control(id);
  if (index < 0 || index >= static_cast<int>(c.items.size())) return {};
  return c.items[static_cast<std::size_t>(index)];
}

int Window::CurSel(int id) const { return control(id).curSel; }

void Window::SetCurSel(int id, int index) {
  Control& c = control(id);
  // Any index out of range means no selection, and combo or drop-down list text then becomes
  // empty.
  if (index < -1 || index >= static_cast<int>(c.items.size())) index = -1;
  c.curSel = index;
  if (c.tpl.kind == ControlKind::kComboBox || c.tpl.kind == ControlKind::kDropDownList) {
    c.text = index >= 0 ? c.items[static_cast<std::size_t>(index)] : std::string();
  }
  Changed(id);
}

int Window::FindItemExact(int id, const std::string& text) const {
  const Control& c = control(id);
  for (std::size_t i = 0; i < c.items.size(); ++i) {
    if (c.items[i] == text) return static_cast<int>(i);
  }
  return -1;
}

void Window::SetHorizontalExtent(int id, int pixels) {
  control(id).horizontalExtent = pixels;
  Changed(id);
}

void Window::SetItemEnabled(int id, int index, bool enabled) {
  Control& c = control(id);
  if (index < 0) return;
  if (static_cast<std::size_t>(index) >= c.itemEnabled.size()) {
    // Growing for a high index fills the gap with enabled entries.
    c.itemEnabled.resize(static_cast<std::size_t>(index) + 1, true);
  }
  c.itemEnabled[static_cast<std::size_t>(index)] = enabled;
  Changed(id);
}

void Window::SetChart(int id, ChartModel chart) {
  Control& c = control(id);
  // An equal chart, by ChartModel's own equality, is not reported.
  if (c.chart == chart) return;
  c.chart = std::move(chart);
  Changed(id);
}

const ChartModel& Window::Chart(int id) const { return control(id).chart; }

}  // namespace trainradio::ui
