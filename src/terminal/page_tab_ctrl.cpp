/*
 * Wraps a tab control of the owner window with three parallel vectors (pages, images, enabled
 * flags), indexed like the control's items. Every change is mirrored to the control through the
 * owner. The changing notification remembers the old tab. The change notification then either
 * swaps the visible pages or, for a disabled tab, puts the old selection back. The colours live in
 * one struct that is resent whole on every change.
 */
#include "terminal/page_tab_ctrl.h"

#include "core/gbk.h"
#include "ui/host.h"

namespace trainradio {

PageTabCtrl::PageTabCtrl(ui::Window& owner, int tabId) : owner_(owner), tabId_(tabId) {
  // The lambdas capture `this`, so the object must outlive these bindings.
  owner_.OnNotify(tabId_, ui::Notify::kSelChanging, [this](ui::NotifyArgs&) { OnSelChanging(); });
  owner_.OnNotify(tabId_, ui::Notify::kSelChange, [this](ui::NotifyArgs&) { OnSelChange(); });
}

int PageTabCtrl::CurSel() const { return owner_.CurSel(tabId_); }

ui::Window* PageTabCtrl::PageOf(int index) const {
  return Valid(index) ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

int PageTabCtrl::ImageOf(int index) const {
  return Valid(index) ? images_[static_cast<std::size_t>(index)] : -1;
}

void PageTabCtrl::ShowPage(int index, bool visible) {
  if (ui::Window* page = PageOf(index)) page->Show(visible);
}

void PageTabCtrl::AddTab(ui::Window& page, const std::string& caption, int image) {
  const bool first = pages_.empty();
  // The insert index is the count before push_back, so the item and its vector entries share one
  // index.
  owner_.InsertItem(tabId_, TabCount(), caption);
  pages_.push_back(&page);
  images_.push_back(image);
  enabled_.push_back(true);
  // The platform selects the first tab that a control gets.
  if (first) owner_.SetCurSel(tabId_, 0);

  const ui::BaseUnits units = owner_.host().DialogBaseUnits();
  const ui::Rect tab = owner_.control(tabId_).tpl.rect;
  const ui::Rect current = page.WindowRect();
  // The control's template rect is in dialog units and is converted to pixels, then offset by the
  // pixel origin; the page keeps its current size.
  page.MoveWindow(ui::Rect{units.ToPixelsX(tab.x) + origin_.x, units.ToPixelsY(tab.y) + origin_.y,
                           current.width, current.height});
  page.Show(first);
}

bool PageTabCtrl::SelectTab(int index) {
  if (!Valid(index)) return false;
  const int current = CurSel();
  // This is checked before the enabled flag, so the current tab counts as selected even when it is
  // disabled.
  if (index == current) return true;
  if (!enabled_[static_cast<std::size_t>(index)]) return false;
  // The old page is hidden before the selection moves, so only one page shows at a time.
  ShowPage(current, false);
  owner_.SetCurSel(tabId_, index);
  ShowPage(index, true);
  return true;
}

void PageTabCtrl::EnableTab(int index, bool enable) {
  if (!Valid(index)) return;
  if (enabled_[static_cast<std::size_t>(index)] == enable) return;
  enabled_[static_cast<std::size_t>(index)] = enable;
  owner_.SetItemEnabled(tabId_, index, enable);
}

bool PageTabCtrl::IsTabEnabled(int index) const {
  return Valid(index) && enabled_[static_cast<std::size_t>(index)];
}

bool PageTabCtrl::SelectAdjacentTab(bool forward) {
  const int step = forward ? 1 : -1;
  // Disabled tabs are skipped; running past either end of the tabs ends the search with false.
  for (int i = CurSel() + step; Valid(i); i += step) {
    if (IsTabEnabled(i)) return SelectTab(i);
  }
  return false;
}

bool PageTabCtrl::SelectTabByCaption(std::string_view caption) {
  const std::string wanted = Utf8ToGbk(caption);
  for (int i = 0; i < TabCount(); ++i) {
    std::string held = Utf8ToGbk(owner_.ItemText(tabId_, i));
    // The held caption is cut to 63 bytes, the room a 64-byte buffer leaves for its terminator. A
    // wanted caption longer than 63 GBK bytes therefore never matches.
    if (held.size() > kCaptionBufferSize - 1) held.resize(kCaptionBufferSize - 1);
    if (held == wanted) return SelectTab(i);
  }
  return false;
}

void PageTabCtrl::RemoveTab(int index) {
  if (!Valid(index)) return;
  const auto at = static_cast<std::ptrdiff_t>(index);
  // All three vectors are erased at the same index to stay aligned with the control's items.
  enabled_.erase(enabled_.begin() + at);
  pages_.erase(pages_.begin() + at);
  images_.erase(images_.begin() + at);
  owner_.DeleteItem(tabId_, index);
}

void PageTabCtrl::RemoveAllTabs() {
  enabled_.clear();
  pages_.clear();
  images_.clear();
  owner_.ClearItems(tabId_);
}

void PageTabCtrl::SetPageOrigin(int x, int y) { origin_ = {x, y}; }

void PageTabCtrl::SetColor(std::optional<std::uint32_t> ui::TabColors::*which, std::uint32_t color) {
  // `which` picks one optional colour member. Setting it makes that member present, and the whole
  // set goes out again.
  colors_.*which = color;
  owner_.SetTabColors(tabId_, colors_);
}

void PageTabCtrl::SetSelectedColor(std::uint32_t color) { SetColor(&ui::TabColors::selected, color); }
void PageTabCtrl::SetDisabledColor(std::uint32_t color) { SetColor(&ui::TabColors::disabled, color); }
void PageTabCtrl::SetNormalColor(std::uint32_t color) { SetColor(&ui::TabColors::normal, color); }
void PageTabCtrl::SetHotColor(std::uint32_t color) { SetColor(&ui::TabColors::hot, color); }

// This runs before the control moves its selection, so CurSel still gives the tab being left.
void PageTabCtrl::OnSelChanging() { previousSelection_ = CurSel(); }

void PageTabCtrl::OnSelChange() {
  const int selected = CurSel();
  if (IsTabEnabled(selected)) {
    ShowPage(previousSelection_, false);
    ShowPage(selected, true);
  } else {
    // A disabled tab is refused after the fact by restoring the remembered selection; the pages
    // are left as they were.
    owner_.SetCurSel(tabId_, previousSelection_);
  }
}

}  // namespace trainradio
