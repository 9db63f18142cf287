#pragma once
// A tab control whose every tab carries a page window: selecting a tab hides the
// page of the old tab and shows the page of the new one. Tabs can be disabled;
// a disabled tab cannot be selected and is drawn grey by the view. Operates on
// a tab control of its owner window through the window's control state.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/control.h"
#include "ui/window.h"

namespace trainradio {

class PageTabCtrl {
 public:
  // Binds the selection notifications of control `tabId` of `owner`; the owner
  // must not bind them itself.
  PageTabCtrl(ui::Window& owner, int tabId);

  // Appends a tab with the caption, image index (-1: none) and page, places the
  // page at the page origin inside the control (size kept), shows it when it is
  // the first tab and hides it otherwise. The control does not own the page.
  void AddTab(ui::Window& page, const std::string& caption, int image = -1);
  // True at once for the selected tab; false for a disabled or unknown tab;
  // otherwise hides the selected tab's page, selects the tab, shows its page.
  bool SelectTab(int index);
  // Unknown indexes are ignored.
  void EnableTab(int index, bool enable);
  // False for an unknown index.
  bool IsTabEnabled(int index) const;
  // Selects the nearest enabled tab after (forward) or before the selected one;
  // false when there is none before the first or beyond the last tab.
  bool SelectAdjacentTab(bool forward);
  // Selects the first tab whose caption equals `caption` byte for byte, as a
  // 64-byte caption buffer holds it; false when none does or it is disabled.
  bool SelectTabByCaption(std::string_view caption);
  // Unknown indexes are ignored. Pages are neither hidden nor destroyed.
  void RemoveTab(int index);
  void RemoveAllTabs();
  // Origin in pixels inside the control, used by later AddTab calls.
  void SetPageOrigin(int x, int y);

  // Text colours as 0x00BBGGRR; unset colours fall back to the system colours.
  void SetSelectedColor(std::uint32_t color);
  void SetDisabledColor(std::uint32_t color);
  void SetNormalColor(std::uint32_t color);
  // Also switches hot tracking on.
  void SetHotColor(std::uint32_t color);
  bool HotTracking() const { return colors_.hot.has_value(); }

  int TabCount() const { return static_cast<int>(pages_.size()); }
  int CurSel() const;
  ui::Window* PageOf(int index) const;
  int ImageOf(int index) const;
  ui::Point PageOrigin() const { return origin_; }

 private:
  static constexpr int kCaptionBufferSize = 64;

  void OnSelChanging();
  void OnSelChange();
  bool Valid(int index) const { return index >= 0 && index < TabCount(); }
  void ShowPage(int index, bool visible);
  void SetColor(std::optional<std::uint32_t> ui::TabColors::*which, std::uint32_t color);

  ui::Window& owner_;
  int tabId_;
  std::vector<bool> enabled_;
  int previousSelection_ = 0;
  ui::Point origin_{4, 28};
  ui::TabColors colors_;
  // Item data of each tab: its page and image index.
  std::vector<ui::Window*> pages_;
  std::vector<int> images_;
};

}  // namespace trainradio
