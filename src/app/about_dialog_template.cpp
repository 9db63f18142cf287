/*
 * Builds the About box as a popup template: an icon named by the application icon id, three labels
 * (maker, rights notice, and product title with the build version), and a default 确定 button
 * carrying the OK id.
 */
#include "app/about_dialog_template.h"

#include <string>

#include "core/build_info.h"

namespace trainradio {

ui::DialogTemplate AboutDialogTemplate() {
  using ui::ControlKind;
  ui::DialogTemplate t;
  t.id = kAboutDialogId;
  t.caption = "关于...";
  t.width = 240;
  t.height = 76;
  t.kind = ui::DialogKind::kPopup;
  t.controls = {
      {ui::kIdStatic, ControlKind::kIcon, std::to_string(kApplicationIconId), {10, 10, 20, 20}},
      {kIdAboutMaker, ControlKind::kLabel, kMakerName, {40, 10, 192, 10}},
      {kIdAboutRights, ControlKind::kLabel, kRightsNotice, {40, 24, 192, 10}},
      {kIdAboutProduct, ControlKind::kLabel, std::string(kProductTitle) + " trainradio " + kVersion,
       {40, 38, 192, 10}},
      {ui::kIdOk, ControlKind::kDefaultButton, "确定", {182, 56, 50, 14}},
  };
  return t;
}

}  // namespace trainradio
