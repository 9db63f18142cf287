#pragma once
// The port settings dialog: choose COM1..COM4 and 9600 or 19200 baud, open or
// close the serial link, and report the connection in status-bar part 0.
// Beside each COM button it shows the device that number opens and the model
// of its adapter, with the other adapters present to map instead; after a
// failed open it shows why (absent, busy, no permission and what to do). Its
// doctor tells why a radio on the checked port does not answer.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/port_services.h"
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

  // The adapter listing, the mapping and the doctor; without them the dialog
  // shows the paths alone and offers neither.
  void UsePorts(PortServices services);
  // Reads the devices present again (an adapter was plugged or pulled).
  void RefreshDevices();

 protected:
  void OnInitDialog() override;

 private:
  void OpenPort();
  void ClosePort();
  void ReconnectTo(int radioId);
  void EnablePortButtons();
  void ShowDevices();
  void ShowAdapterChoice(int row, const std::string& path);
  void MapAdapter(int row);
  void Diagnose();
  void PostRefreshPorts();

  ProgramState& state_;
  PortServices services_;
  std::vector<ports::SerialDevice> devices_;  // present, as last read
  // Per row, the devices its list offers after the first item.
  std::array<std::vector<ports::SerialDevice>, 4> choices_;
};

}  // namespace trainradio
