#pragma once
// The port settings dialog: choose COM1..COM4 and 9600 or 19200 baud, open or
// close the serial link, and report the connection in status-bar part 0.
// Beside each COM button it shows the device that number opens, and after a
// failed open it shows why (absent, busy, no permission and what to do).

#include <cstdint>
#include <string>

#include "app/port_settings_dialog_template.h"
#include "exchange/program_state.h"
#include "ui/window.h"

namespace trainradio {

inline constexpr std::uint32_t kBaud9600 = 9600;
inline constexpr std::uint32_t kBaud19200 = 19200;

class PortSettingsDialog : public ui::Window {
 public:
  // Sets CurrentPort to 1: the dialog is made once, at program start.
  explicit PortSettingsDialog(ProgramState& state);

  // "连接信息:1,9600,N,8,1" while the link is open, else "连接信息:串口未打开".
  static std::string ConnectionText(const ProgramState& state);

 protected:
  void OnInitDialog() override;

 private:
  void OpenPort();
  void ClosePort();
  void ReconnectTo(int radioId);
  void EnablePortButtons();
  void ShowDevices();
  void PostRefreshPorts();

  ProgramState& state_;
};

}  // namespace trainradio
