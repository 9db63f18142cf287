#pragma once
// The About box's resources: its template, control ids and texts.

#include "ui/dialog_template.h"

namespace trainradio {

inline constexpr int kAboutDialogId = 100;
inline constexpr int kApplicationIconId = 128;

inline constexpr int kIdAboutMaker = 2501;
inline constexpr int kIdAboutRights = 2502;
inline constexpr int kIdAboutProduct = 2503;

inline constexpr const char* kProductTitle = "单信道列调电台配置工具";
inline constexpr const char* kMakerName = "trainradio developers";
inline constexpr const char* kRightsNotice = "版权所有 (C) 2026 trainradio developers";

ui::DialogTemplate AboutDialogTemplate();

}  // namespace trainradio
