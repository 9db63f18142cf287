/*
 * Describes the child dialog that holds the two terminal pages. It has a model label, the open and
 * save buttons with their shortcut keys, and the tab control the pages are placed in.
 */
#include "terminal/terminal_settings_dialog_template.h"

namespace trainradio {

ui::DialogTemplate TerminalSettingsDialogTemplate() {
  ui::DialogTemplate t;
  t.id = kTerminalSettingsDialogId;
  t.width = 424;
  t.height = 336;
  // A child kind, so the dialog sits inside its parent window.
  t.kind = ui::DialogKind::kChild;
  auto add = [&t](int id, ui::ControlKind kind, const char* text, ui::Rect rect) {
    ui::ControlTemplate c;
    c.id = id;
    c.kind = kind;
    c.text = text;
    c.rect = rect;
    t.controls.push_back(c);
  };
  add(ui::kIdStatic, ui::ControlKind::kLabel, "终端型号:单信道电台(串口速率:9600)", ui::Rect{6, 8, 190, 8});
  add(kIdOpenFileButton, ui::ControlKind::kButton, "打开文件", ui::Rect{296, 4, 56, 14});
  add(kIdSaveFileButton, ui::ControlKind::kButton, "存储文件", ui::Rect{362, 4, 56, 14});
  // Wide and tall enough for a page at (4, 28) pixels inside it.
  add(kIdPageTab, ui::ControlKind::kTab, "", ui::Rect{4, 22, 416, 310});
  ui::SetShortcut(t, kIdOpenFileButton, ui::kOpenKeys);
  ui::SetShortcut(t, kIdSaveFileButton, ui::kSaveKeys);
  return t;
}

}  // namespace trainradio
