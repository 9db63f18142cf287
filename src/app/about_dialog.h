#pragma once
// The About box: icon, maker, rights notice, product title with version.

#include <string>

#include "ui/host.h"
#include "ui/window.h"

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

class AboutDialog : public ui::Window {
 public:
  explicit AboutDialog(ui::Host& host);
};

}  // namespace trainradio
