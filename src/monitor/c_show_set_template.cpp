/*
 * Builds the layout of the auto-reply configuration as data. The send history sits on the left and
 * the reply list on the right, with four arrow buttons between them. Below the history are its
 * delete and clear buttons, with the meaning label beside them, and a group box holds the
 * automatic-reply switch and the protocol field.
 */
#include "monitor/c_show_set_template.h"

namespace trainradio {

ui::DialogTemplate ShowSetTemplate() {
  using ui::ControlKind;
  namespace style = ui::style;
  ui::DialogTemplate t;
  t.id = kShowSetDialogId;
  t.caption = kShowSetCaption;
  t.width = 233;
  t.height = 200;
  t.kind = ui::DialogKind::kPopup;
  // Each rectangle is left, top, width and height. The history list ends at 7 + 92 = 99, the reply
  // list at 134 + 92 = 226, the same right edge as the group box at 7 + 219, all inside the dialog
  // width of 233.
  t.controls = {
      {kIdShowSetHistory, ControlKind::kListBox, "", {7, 7, 92, 100}, style::kVScroll | style::kHScroll},
      {kIdShowSetCopyAll, ControlKind::kButton, "==>", {104, 14, 25, 14}},
      {kIdShowSetCopyOne, ControlKind::kButton, "-->", {104, 34, 25, 14}},
      {kIdShowSetRemoveOne, ControlKind::kButton, "<--", {104, 54, 25, 14}},
      {kIdShowSetRemoveAll, ControlKind::kButton, "<==", {104, 74, 25, 14}},
      {kIdShowSetReplies, ControlKind::kListBox, "", {134, 7, 92, 100}, style::kVScroll | style::kHScroll},
      {kIdShowSetDeleteHistory, ControlKind::kButton, "删除", {7, 112, 40, 14}},
      {kIdShowSetClearHistory, ControlKind::kButton, "清空", {53, 112, 40, 14}},
      {kIdShowSetMeaning, ControlKind::kLabel, "", {104, 114, 122, 10}},
      {ui::kIdStatic, ControlKind::kGroupBox, "自动回复条件", {7, 132, 219, 43}},
      {kIdShowSetAutoReply, ControlKind::kCheckBox, "是否自动回复", {14, 148, 68, 12},
       style::kAutoCheck | style::kGroup},
      {ui::kIdStatic, ControlKind::kLabel, "接收协议号:", {86, 150, 50, 10}, style::kGroup},
      {kIdShowSetProtocol, ControlKind::kEdit, "", {137, 148, 32, 13}, style::kCenter},
      {ui::kIdStatic, ControlKind::kLabel, "(示例: 96)", {173, 150, 48, 10}},
      {kIdShowSetOk, ControlKind::kButton, "确定", {176, 180, 50, 14}},
  };
  return t;
}

}  // namespace trainradio
