#pragma once
// The main window: mode buttons, menu, status bar; owns the port settings
// dialog, the monitor and the two mode pages, and decides which page receives
// the frames.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/password_dialog.h"
#include "app/port_settings_dialog.h"
#include "app/window_factories.h"
#include "exchange/program_state.h"
#include "ui/window.h"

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

// The platform's close request, posted by the exit menu item.
inline constexpr std::uint32_t kWmClose = 0x0010;

inline constexpr const char* kModeCaptionProductionTest = "生产测试";
inline constexpr const char* kModeCaptionTerminalSettings = "终端设置";
// After the program's title while a page has the radio transmitting.
inline constexpr const char* kOnAirCaptionSuffix = " — 电台发射中";
// Between the program's title and the name of the shown page's file.
inline constexpr const char* kFileCaptionSeparator = " — ";

ui::DialogTemplate MainDialogTemplate();

class MainDialog : public ui::Window {
 public:
  MainDialog(ProgramState& state, PasswordCheck check, WindowFactories factories = {});
  ~MainDialog() override;

  // Set once the program was ended at once (exit button, close request,
  // cancel at start); the status it ended with.
  std::optional<int> exitStatus() const { return exitStatus_; }

  ui::Window* monitorWindow() const { return monitor_.get(); }
  ui::Window* terminalSettingsWindow() const { return terminalSettings_.get(); }
  ui::Window* productionTestWindow() const { return productionTest_.get(); }
  PortSettingsDialog& portSettingsDialog() { return portSettings_; }

  void ShowTerminalSettings();
  void ShowProductionTest();
  void OpenMonitor();
  void RefreshPortButtons();
  // While `reason` is set the monitor and the production test stay closed:
  // asking for either shows the reason instead of the password dialog.
  void CloseGuardedWindows(std::string reason) { guardedClosedReason_ = std::move(reason); }

 protected:
  void OnInitDialog() override;
  void OnClose() override;

 private:
  void OpenPort();
  void ClosePort();
  void SwitchMode();
  void ModelSelected();
  void ShowAbout();
  void ShowRecords();
  void PortLost(const ui::Message& message);
  // False, after showing why, while the guarded windows are closed.
  bool GuardedWindowsMayOpen();
  void HidePages();
  void CenterPage(ui::Window& page);
  void ShowPage(ui::Window& page);
  std::unique_ptr<ui::Window> Make(const WindowFactories::Factory& factory,
                                   const WindowFactories::Factory& fallback);
  void ExitProgram(int status);
  // The program's title, the shown page's file and whether a page transmits.
  void UpdateCaption();

  ProgramState& state_;
  PasswordCheck check_;
  std::string guardedClosedReason_;
  WindowFactories factories_;
  PortSettingsDialog portSettings_;
  std::unique_ptr<ui::Window> monitor_;
  std::unique_ptr<ui::Window> terminalSettings_;
  std::unique_ptr<ui::Window> productionTest_;
  std::optional<int> exitStatus_;
  bool onAir_ = false;
  std::map<ui::WindowHandle, std::string> pageFiles_;  // the file each page holds
};

}  // namespace trainradio
