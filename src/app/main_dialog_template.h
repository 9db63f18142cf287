#pragma once
// The main window's resources: its template, menu, control ids and captions.

#include "ui/dialog_template.h"

namespace trainradio {

inline constexpr int kMainDialogId = 102;
inline constexpr int kMainMenuId = 129;

inline constexpr int kIdMainPortSettingsButton = 1405;
inline constexpr int kIdMainOpenButton = 1406;
inline constexpr int kIdMainCloseButton = 1407;
inline constexpr int kIdMainMonitorButton = 1408;
inline constexpr int kIdMainModeButton = 1412;
inline constexpr int kIdMainExitButton = 1005;
inline constexpr int kIdMainTerminalButton = 2414;
inline constexpr int kIdMainModelSelector = 2483;
inline constexpr int kIdMainStatusBar = 59393;

inline constexpr int kIdMenuPortSettings = 32773;
inline constexpr int kIdMenuExit = 32774;
inline constexpr int kIdMenuAbout = 32777;
inline constexpr int kIdMenuMonitor = 32785;
inline constexpr int kIdMenuProductionTest = 32786;
inline constexpr int kIdMenuSingleChannel = 32805;
inline constexpr int kIdMenuRecords = 32810;
inline constexpr int kIdMenuVerifyAfterWrite = 32811;
inline constexpr int kIdMenuBackupBeforeWrite = 32812;
inline constexpr int kIdMenuOpenBackup = 32813;
inline constexpr int kIdMenuDoctor = 32820;
inline constexpr int kIdMenuStation = 32821;

inline constexpr const char* kModeCaptionProductionTest = "生产测试";
inline constexpr const char* kModeCaptionTerminalSettings = "终端设置";
// After the program's title while a page has the radio transmitting.
inline constexpr const char* kOnAirCaptionSuffix = " — 电台发射中";
// While "写前备份" is off.
inline constexpr const char* kNoBackupCaptionSuffix = " — 写前不备份";
// Between the program's title and the name of the shown page's file.
inline constexpr const char* kFileCaptionSeparator = " — ";

ui::DialogTemplate MainDialogTemplate();

}  // namespace trainradio
