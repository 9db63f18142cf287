#pragma once
// The main window: mode buttons, menu, status bar; owns the port settings
// dialog, the monitor and the two mode pages, and decides whose chains take
// the radio's answers (the page shown).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/main_dialog_template.h"
#include "app/password_dialog.h"
#include "app/port_services.h"
#include "app/port_settings_dialog.h"
#include "app/window_factories.h"
#include "exchange/program_state.h"
#include "ui/window.h"

namespace trainradio {

// The platform's close request, posted by the exit menu item.
inline constexpr std::uint32_t kWmClose = 0x0010;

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
  // The serial devices: the port dialog's adapters and doctor, and the
  // status-bar notice when the open port's adapter is pulled or comes back.
  void UsePorts(PortServices services);
  // The devices' watch descriptor turned readable: take its events.
  void DevicesChanged();

  // While `reason` is set the monitor and the production test stay closed:
  // asking for either shows the reason instead of the password dialog.
  void CloseGuardedWindows(std::string reason) { guardedClosedReason_ = std::move(reason); }

 protected:
  void OnInitDialog() override;
  // Escape, Enter and the title bar end the program as the exit button does.
  void OnOK() override;
  void OnCancel() override;
  void OnClose() override;

 private:
  void OpenPort();
  void ClosePort();
  void SwitchMode();
  void ModelSelected();
  void ShowAbout();
  void ShowRecords();
  void ShowStation();
  // The session lost the port by itself (an adapter pulled out).
  void PortLost(std::string reason);
  void WatchDevices();
  void ShowDoctor();
  // The device behind the port the technician opened, for the plug notices.
  struct WatchedPort {
    std::uint32_t port = 0;
    std::string path;  // as mapped
    std::string node;  // the device node it was at when opened
  };
  // False, after showing why, while the guarded windows are closed.
  bool GuardedWindowsMayOpen();
  void HidePages();
  void CenterPage(ui::Window& page);
  void ShowPage(ui::Window& page);
  std::unique_ptr<ui::Window> Make(const WindowFactories::Factory& factory,
                                   const WindowFactories::Factory& fallback);
  void ExitProgram(int status);
  // The technician's way out (exit button and menu, title bar, Enter,
  // Escape): asks first when a page holds edits neither saved nor written.
  void Quit();
  bool MayQuit();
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
  std::unique_ptr<ui::Window> station_;
  std::optional<int> exitStatus_;
  bool onAir_ = false;
  std::map<ui::WindowHandle, std::string> pageFiles_;  // the file each page holds
  PortServices ports_;
  int devicesWatch_ = 0;
  std::optional<WatchedPort> watched_;  // kept after the line was lost, until closed by hand
  bool lineLost_ = false;
  int sessionListener_ = 0;
};

}  // namespace trainradio
