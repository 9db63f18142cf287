#include "ui/dialog_template.h"

#include <algorithm>

namespace trainradio::ui {

Rect AnchoredRect(const Rect& designed, std::uint32_t styleBits, Size designClient, Size client) {
  // A window is never made smaller than its template; should the platform do
  // it anyway, controls keep their designed place rather than overlap.
  const int dx = std::max(0, client.width - designClient.width);
  const int dy = std::max(0, client.height - designClient.height);
  Rect r = designed;
  if (styleBits & style::kFollowRight) r.x += dx;
  else if (styleBits & style::kGrowWidth) r.width += dx;
  if (styleBits & style::kFollowBottom) r.y += dy;
  else if (styleBits & style::kGrowHeight) r.height += dy;
  return r;
}

void SetShortcut(DialogTemplate& tpl, int id, const std::string& keys) {
  for (ControlTemplate& control : tpl.controls) {
    if (control.id == id) control.shortcut = keys;
  }
}

}  // namespace trainradio::ui
