#include "monitor/monitor_dialog.h"

namespace trainradio {

ui::DialogTemplate MonitorDialogTemplate() {
  using ui::ControlKind;
  namespace style = ui::style;
  ui::DialogTemplate t;
  t.id = kMonitorDialogId;
  t.caption = kMonitorCaption;
  t.width = 164;
  t.height = 417;
  t.kind = ui::DialogKind::kPopup;
  t.controls = {
      {kIdMonitorLog, ControlKind::kEdit, "", {7, 7, 150, 255},
       style::kMultiLine | style::kReadOnly | style::kVScroll},
      {kIdMonitorClearLog, ControlKind::kButton, "清空显示", {7, 268, 46, 14}},
      {kIdMonitorStopLog, ControlKind::kButton, kStopLogText, {59, 268, 46, 14}},
      {kIdMonitorClose, ControlKind::kButton, "关闭窗口", {111, 268, 46, 14}},
      {kIdMonitorSendText, ControlKind::kEdit, "", {7, 290, 150, 48},
       style::kMultiLine | style::kVScroll},
      {ui::kIdStatic, ControlKind::kLabel, "示例(十六进制):7e 00 80 80", {7, 347, 110, 10}},
      {kIdMonitorClearSendText, ControlKind::kButton, "清空", {121, 344, 36, 14}},
      {kIdMonitorHistory, ControlKind::kDropDownList, "", {7, 364, 150, 14}, style::kVScroll},
      {kIdMonitorSend, ControlKind::kButton, "发送", {7, 390, 34, 14}},
      {kIdMonitorSave, ControlKind::kButton, "保存", {45, 390, 34, 14}},
      {kIdMonitorConfigure, ControlKind::kButton, "配置", {83, 390, 34, 14}},
      {kIdMonitorRun, ControlKind::kButton, "运行", {121, 390, 36, 14}},
  };
  return t;
}

}  // namespace trainradio
