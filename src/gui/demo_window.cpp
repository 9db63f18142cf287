/*
 * Builds a small fixed dialog with an icon, a label and an exit button, adds a two-part status bar
 * once the dialog is initialised, and runs it modally until the button ends it with OK; the
 * program's exit status is the host's quit status when one was set, else 0.
 */
#include "gui/demo_window.h"

#include "ui/window.h"

namespace trainradio::gui {

namespace {

constexpr int kIdExit = 1005;
constexpr int kIdStatusBar = 59393;

ui::DialogTemplate DemoTemplate() {
  using ui::ControlKind;
  ui::DialogTemplate t;
  t.id = 102;
  t.caption = "trainradio";
  t.width = 260;
  t.height = 90;
  t.minimizeBox = true;
  t.controls = {
      {ui::kIdStatic, ControlKind::kIcon, "", {10, 10, 21, 20}},
      {ui::kIdStatic, ControlKind::kLabel, "列调电台配置与生产测试工具", {40, 12, 200, 10}},
      {kIdExit, ControlKind::kDefaultButton, "退出", {200, 40, 50, 14}},
  };
  return t;
}

class DemoWindow : public ui::Window {
 public:
  explicit DemoWindow(ui::Host& host) : Window(host, DemoTemplate()) {
    OnCommand(kIdExit, [this] { EndDialog(ui::kIdOk); });
  }

 protected:
  void OnInitDialog() override {
    AddControl({kIdStatusBar, ui::ControlKind::kStatusBar});
    SetStatusParts(kIdStatusBar, {140, -1});
    SetStatusText(kIdStatusBar, 0, "连接信息: 未连接");
    SetStatusText(kIdStatusBar, 1, "状态信息");
  }
};

}  // namespace

int RunDemoWindow(QtHost& host) {
  DemoWindow window(host);
  window.RunModal(nullptr);
  // The modal result is not used: only a quit requested through the host changes the status.
  return host.quitStatus().value_or(0);
}

}  // namespace trainradio::gui
