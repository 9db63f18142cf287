/*
 * Resource constants of the traffic monitor: the dialog id, control ids, the log's context-menu
 * ids, and the button texts and message prefixes the window shows. The template builder is
 * declared here too.
 */
#pragma once
// The traffic monitor's resources: its template, control and menu ids, and texts.

#include "ui/dialog_template.h"

namespace trainradio {

inline constexpr int kMonitorDialogId = 145;
inline constexpr int kIdMonitorLog = 2084;
inline constexpr int kIdMonitorClearLog = 2079;
inline constexpr int kIdMonitorStopLog = 2080;
inline constexpr int kIdMonitorClose = 3085;
inline constexpr int kIdMonitorSendText = 2082;
inline constexpr int kIdMonitorClearSendText = 2083;
inline constexpr int kIdMonitorHistory = 1518;
inline constexpr int kIdMonitorSend = 2081;
inline constexpr int kIdMonitorSave = 2085;
inline constexpr int kIdMonitorConfigure = 2086;
inline constexpr int kIdMonitorRun = 2088;
inline constexpr int kIdMonitorAutoCheck = 2089;
// Context menu of the log.
inline constexpr int kIdMonitorRecordToFile = 2091;
inline constexpr int kIdMonitorSaveShown = 2092;

inline constexpr const char* kMonitorCaption = "收发数据显示";
// kStopLogText is the log button's label in the template.
inline constexpr const char* kStopLogText = "停止显示";
inline constexpr const char* kContinueLogText = "继续显示";

// kRunText is the run button's label in the template. The two texts after it name what RunButton
// does while a run is going on or the automatic reply is on.
inline constexpr const char* kRunText = "运行";
inline constexpr const char* kStopRunText = "停止运行";
inline constexpr const char* kStopAutoReplyText = "停止回复";
inline constexpr const char* kRecordToFileText = "记录到文件";
inline constexpr const char* kSaveShownText = "保存显示";
inline constexpr const char* kAutoCheckText = "自动校验";
// These message prefixes each end in a colon, so the reason can follow on the same line.
inline constexpr const char* kRecordingStoppedText = "记录到文件已停止：";
inline constexpr const char* kRecordingNotStartedText = "无法记录到文件：";
inline constexpr const char* kShownNotSavedText = "显示内容无法保存：";

// Returns a fresh template on each call, built from the ids and texts above.
ui::DialogTemplate MonitorDialogTemplate();

}  // namespace trainradio
