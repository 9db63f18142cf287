/*
 * Builds the monitor window's layout as data: a resizable popup whose read-only log edit takes up
 * all the growth, with a right-click menu for recording to a file and saving what is shown. Under
 * the log come rows of buttons, the send field with its automatic-check box, an example line and
 * the history drop-down, all pinned to the bottom edge. Ids and texts are the constants of
 * monitor_dialog_template.h.
 */
#include "monitor/monitor_dialog_template.h"

namespace trainradio {

ui::DialogTemplate MonitorDialogTemplate() {
  using ui::ControlKind;
  namespace style = ui::style;
  // The log takes what the window gains; the rows under it stay together at
  // the bottom edge.
  constexpr std::uint32_t kBottom = style::kFollowBottom;
  ui::DialogTemplate t;
  t.id = kMonitorDialogId;
  t.caption = kMonitorCaption;
  t.width = 164;
  t.height = 417;
  t.kind = ui::DialogKind::kPopup;
  t.resizable = true;
  // Rectangles are x, y, width, height. The three 46-wide buttons at x 7, 59 and 111 end at 157,
  // the right edge of this 150-wide log. The log is the only control that grows in height.
  ui::ControlTemplate log{kIdMonitorLog, ControlKind::kEdit, "", {7, 7, 150, 255},
                          style::kMultiLine | style::kReadOnly | style::kVScroll | style::kHScroll |
                              style::kGrowWidth | style::kGrowHeight};
  // The log's context menu: record to a file, and save the shown text.
  log.contextMenu = {{kIdMonitorRecordToFile, kRecordToFileText, true}, {kIdMonitorSaveShown, kSaveShownText}};
  // The log comes first, then the rows from top to bottom. Every control after the log carries
  // kBottom, so the rows keep their distance from the bottom edge while the log grows.
  t.controls = {
      log,
      {kIdMonitorClearLog, ControlKind::kButton, "清空显示", {7, 268, 46, 14}, kBottom},
      {kIdMonitorStopLog, ControlKind::kButton, kStopLogText, {59, 268, 46, 14}, kBottom},
      {kIdMonitorClose, ControlKind::kButton, "关闭窗口", {111, 268, 46, 14}, kBottom},
      {kIdMonitorSendText, ControlKind::kEdit, "", {7, 288, 150, 40},
       style::kMultiLine | style::kVScroll | style::kReturnNotifies | style::kGrowWidth | kBottom},
      {kIdMonitorAutoCheck, ControlKind::kCheckBox, kAutoCheckText, {7, 332, 60, 12}, style::kAutoCheck | kBottom},
      {kIdMonitorClearSendText, ControlKind::kButton, "清空", {121, 331, 36, 14}, style::kFollowRight | kBottom},
      {ui::kIdStatic, ControlKind::kLabel, "示例(十六进制):7e 00 80 80", {7, 350, 150, 10}, kBottom},
      {kIdMonitorHistory, ControlKind::kDropDownList, "", {7, 364, 150, 14},
       style::kVScroll | style::kGrowWidth | kBottom},
      {kIdMonitorSend, ControlKind::kButton, "发送", {7, 390, 32, 14}, kBottom},
      {kIdMonitorSave, ControlKind::kButton, "保存", {43, 390, 32, 14}, kBottom},
      {kIdMonitorConfigure, ControlKind::kButton, "配置", {79, 390, 32, 14}, kBottom},
      {kIdMonitorRun, ControlKind::kButton, kRunText, {115, 390, 42, 14}, kBottom},
  };
  return t;
}

}  // namespace trainradio
