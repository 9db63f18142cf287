#pragma once
// The terminal-settings page's resources: its template, control ids and captions.

#include "ui/dialog_template.h"

namespace trainradio {

inline constexpr int kTerminalSettingsDialogId = 182;
inline constexpr int kIdOpenFileButton = 2088;
inline constexpr int kIdSaveFileButton = 2089;
inline constexpr int kIdPageTab = 1006;

inline constexpr const char* kBasicTabCaption = "基本信息";
inline constexpr const char* kUserTabCaption = "用户信息";
inline constexpr const char* kParameterFileProposedName = "Train";

ui::DialogTemplate TerminalSettingsDialogTemplate();

}  // namespace trainradio
