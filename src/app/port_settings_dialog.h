#pragma once
// The port settings dialog: choose COM1..COM4 and 9600 or 19200 baud, open or
// close the serial link, and report the connection in status-bar part 0.
// Beside each COM button it shows the device that number opens, and after a
// failed open it shows why (absent, busy, no permission and what to do).

#include <cstdint>
#include <string>

#include "exchange/program_state.h"
#include "ui/window.h"

namespace trainradio {

inline constexpr int kPortSettingsDialogId = 133;

inline constexpr int kIdPortCom1 = 1000;
inline constexpr int kIdPortCom2 = 1001;
inline constexpr int kIdPortCom3 = 1002;
inline constexpr int kIdPortCom4 = 1003;
inline constexpr int kIdPortOpenButton = 1004;
inline constexpr int kIdPortCancelButton = 1005;
inline constexpr int kIdPortCloseButton = 2006;
inline constexpr int kIdPortBaudCombo = 2407;
// Labels of our own: the device of each COM button, and the reason of a failure.
inline constexpr int kIdPortCom1Device = 2420;
inline constexpr int kIdPortCom4Device = 2423;
inline constexpr int kIdPortFailureText = 2424;

inline constexpr std::uint32_t kBaud9600 = 9600;
inline constexpr std::uint32_t kBaud19200 = 19200;

ui::DialogTemplate PortSettingsDialogTemplate();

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
