#pragma once
// The auto-reply configuration's resources: its template, control ids and caption.

#include "ui/dialog_template.h"

namespace trainradio {

inline constexpr int kShowSetDialogId = 189;
inline constexpr int kIdShowSetHistory = 1519;
inline constexpr int kIdShowSetReplies = 1520;
inline constexpr int kIdShowSetCopyAll = 1525;
inline constexpr int kIdShowSetCopyOne = 1521;
inline constexpr int kIdShowSetRemoveOne = 1522;
inline constexpr int kIdShowSetRemoveAll = 1523;
inline constexpr int kIdShowSetDeleteHistory = 1524;
inline constexpr int kIdShowSetClearHistory = 2079;
inline constexpr int kIdShowSetAutoReply = 1528;
inline constexpr int kIdShowSetProtocol = 1529;
inline constexpr int kIdShowSetMeaning = 1530;
// Closes the dialog; every change is in effect already.
inline constexpr int kIdShowSetOk = 1531;  // not IDOK: Enter must not end the dialog

inline constexpr const char* kShowSetCaption = "配置";

ui::DialogTemplate ShowSetTemplate();

}  // namespace trainradio
