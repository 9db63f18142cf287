/*
 * Builds the main window's template: a top row of port, monitor, model-selector, mode and exit
 * controls, a hidden terminal button, and a three-menu bar. The status bar is not part of it;
 * MainDialog adds it at start.
 */
#include "app/main_dialog_template.h"

#include "app/about_dialog.h"

namespace trainradio {

ui::DialogTemplate MainDialogTemplate() {
  using ui::ControlKind;
  namespace style = ui::style;
  ui::DialogTemplate t;
  t.id = kMainDialogId;
  t.caption = kProductTitle;
  t.width = 441;
  t.height = 401;
  t.kind = ui::DialogKind::kPopup;
  t.minimizeBox = true;
  // The selector holds one model, and MainDialog shows terminal settings only for index 0; the
  // mode button's starting caption is the one SwitchMode compares against.
  t.controls = {
      {kIdMainPortSettingsButton, ControlKind::kButton, "串口设置", {7, 4, 50, 14}},
      {kIdMainOpenButton, ControlKind::kButton, "打开串口", {60, 4, 50, 14}},
      {kIdMainCloseButton, ControlKind::kButton, "关闭串口", {113, 4, 50, 14}},
      {kIdMainMonitorButton, ControlKind::kButton, "监视窗口", {166, 4, 50, 14}},
      {ui::kIdStatic, ControlKind::kLabel, "型号选择:", {222, 7, 40, 9}},
      {kIdMainModelSelector, ControlKind::kDropDownList, "", {264, 4, 70, 14}, style::kNone, {"单信道电台"}},
      {kIdMainModeButton, ControlKind::kButton, kModeCaptionProductionTest, {338, 4, 46, 14}},
      {kIdMainExitButton, ControlKind::kButton, "退出", {388, 4, 46, 14}},
      {kIdMainTerminalButton, ControlKind::kButton, "平调/列调台", {338, 20, 60, 14}, style::kHidden},
  };
  // Entries marked true carry a check mark, which MainDialog sets at start and reads on each
  // click.
  t.menu = {
      {"设置(&S)",
       {{kIdMenuPortSettings, "端口设置(&P)"},
        {kIdMenuMonitor, "监视窗口(&S)"},
        {kIdMenuRecords, "生产记录(&R)"},
        {kIdMenuStation, "多台工位(&M)..."},
        {kIdMenuBackupBeforeWrite, "写前备份(&B)", true},
        {kIdMenuVerifyAfterWrite, "写后校验(&V)", true},
        {kIdMenuOpenBackup, "打开备份(&O)..."},
        {kIdMenuExit, "退  出(&X)"}}},
      {"型号选择(&T)", {{kIdMenuSingleChannel, "单信道电台(&L)"}, {0, ""}, {kIdMenuProductionTest, "生产测试(&P)"}}},
      {"帮助(&H)", {{kIdMenuDoctor, "串口诊断(&D)..."}, {kIdMenuAbout, "关于(&A)"}}},
  };
  return t;
}

}  // namespace trainradio
