/*
 * Builds the port dialog's popup template, in which each of four COM rows puts a radio button, a
 * device-path label and an adapter drop-down on one line, with the buttons in a column on the
 * right and the failure text along the bottom.
 */
#include "app/port_settings_dialog_template.h"

namespace trainradio {

// Wider and taller than the classic 197 x 123 so that the device of each port,
// its adapter and the reason of a failed open fit.
ui::DialogTemplate PortSettingsDialogTemplate() {
  using ui::ControlKind;
  namespace style = ui::style;
  ui::DialogTemplate t;
  t.id = kPortSettingsDialogId;
  t.caption = "通讯端口设置";
  t.width = 330;
  t.height = 150;
  t.kind = ui::DialogKind::kPopup;
  // Rows step 15 units down (18, 33, 48, 63). The dialog addresses labels and drop-downs as base
  // id + row and the radios as a consecutive range, so these ids must stay consecutive. kGroup on
  // COM1 starts the radio group, and the next kGroup, on the first device label, starts another.
  t.controls = {
      {ui::kIdStatic, ControlKind::kGroupBox, "串口", {7, 5, 252, 78}},
      {kIdPortCom1, ControlKind::kRadioButton, "COM1", {15, 18, 40, 12}, style::kGroup | style::kAutoCheck},
      {kIdPortCom2, ControlKind::kRadioButton, "COM2", {15, 33, 40, 12}, style::kAutoCheck},
      {kIdPortCom3, ControlKind::kRadioButton, "COM3", {15, 48, 40, 12}, style::kAutoCheck},
      {kIdPortCom4, ControlKind::kRadioButton, "COM4", {15, 63, 40, 12}, style::kAutoCheck},
      {kIdPortCom1Device, ControlKind::kLabel, "", {58, 20, 90, 9}, style::kGroup},
      {kIdPortCom1Device + 1, ControlKind::kLabel, "", {58, 35, 90, 9}},
      {kIdPortCom1Device + 2, ControlKind::kLabel, "", {58, 50, 90, 9}},
      {kIdPortCom1Device + 3, ControlKind::kLabel, "", {58, 65, 90, 9}},
      {kIdPortCom1Adapter, ControlKind::kDropDownList, "", {152, 17, 100, 14}},
      {kIdPortCom1Adapter + 1, ControlKind::kDropDownList, "", {152, 32, 100, 14}},
      {kIdPortCom1Adapter + 2, ControlKind::kDropDownList, "", {152, 47, 100, 14}},
      {kIdPortCom1Adapter + 3, ControlKind::kDropDownList, "", {152, 62, 100, 14}},
      {ui::kIdStatic, ControlKind::kLabel, "串口速率:", {10, 93, 40, 9}},
      {kIdPortBaudCombo, ControlKind::kComboBox, "", {52, 90, 60, 14}, style::kNone, {"9600", "19200"}},
      {kIdPortOpenButton, ControlKind::kDefaultButton, "打开串口", {268, 10, 54, 14}},
      {kIdPortCloseButton, ControlKind::kButton, "关闭串口", {268, 30, 54, 14}},
      {kIdPortCancelButton, ControlKind::kButton, "取消", {268, 50, 54, 14}},
      {kIdPortDoctorButton, ControlKind::kButton, "诊断", {268, 70, 54, 14}},
      {kIdPortFailureText, ControlKind::kLabel, "", {7, 110, 316, 34}, style::kMultiLine},
  };
  return t;
}

}  // namespace trainradio
