#include "app/port_settings_dialog.h"

#include <utility>

namespace trainradio {

PortSettingsDialog::PortSettingsDialog(ProgramState& state)
    : ui::Window(state.host, PortSettingsDialogTemplate()), state_(state) {
  state_.CurrentPort = 1;
  OnCommand(kIdPortOpenButton, [this] { OpenPort(); });
  // Enter opens, as the default button would.
  OnCommand(ui::kIdOk, [this] { OpenPort(); });
  OnCommand(kIdPortCloseButton, [this] { ClosePort(); });
  OnCommand(kIdPortCancelButton, [this] { EndDialog(ui::kIdCancel); });
  for (int id = kIdPortCom1; id <= kIdPortCom4; ++id) {
    OnCommand(id, [this, id] { ReconnectTo(id); });
  }
}

std::string PortSettingsDialog::ConnectionText(const ProgramState& state) {
  if (!state.link.IsOpen()) return "连接信息:串口未打开";
  return "连接信息:" + std::to_string(state.CurrentPort) + "," + std::to_string(state.CurrentBaudRate) +
         ",N,8,1";
}

void PortSettingsDialog::OnInitDialog() {
  if (state_.CurrentPort < 1 || state_.CurrentPort > 4) state_.CurrentPort = 1;
  CheckRadio(kIdPortCom1, kIdPortCom4, kIdPortCom1 + static_cast<int>(state_.CurrentPort) - 1);
  EnablePortButtons();
  SetCurSel(kIdPortBaudCombo, 0);
  const int match = FindItemExact(kIdPortBaudCombo, std::to_string(state_.CurrentBaudRate));
  if (match >= 0) SetCurSel(kIdPortBaudCombo, match);
  ShowDevices();
}

void PortSettingsDialog::OpenPort() {
  if (const int checked = CheckedRadio(kIdPortCom1, kIdPortCom4); checked != 0) {
    state_.CurrentPort = static_cast<std::uint32_t>(checked - kIdPortCom1 + 1);
  }
  state_.CurrentBaudRate = CurSel(kIdPortBaudCombo) == 0 ? kBaud9600 : kBaud19200;
  // Opening closes an open port: the pages hear of it as of any close.
  state_.ClosePort();
  state_.link.Open(state_.CurrentPort, state_.CurrentBaudRate);
  if (state_.link.IsOpen()) {
    SetText(kIdPortFailureText, "");
    state_.PortOpened();
    EndDialog(ui::kIdOk);
  } else {
    // The question stays as technicians know it; the reason is shown beside it.
    const std::string reason = state_.link.LastFailureText();
    SetText(kIdPortFailureText, reason);
    if (!reason.empty()) state_.SetStatusText(kStatusOperation, reason);
    const int answer = MessageBox("是否脱机工作?", "连接失败", ui::mb::kOkCancel | ui::mb::kIconQuestion);
    if (answer == ui::kIdOk) EndDialog(ui::kIdOk);
  }
  EnablePortButtons();
  PostRefreshPorts();
  state_.SetStatusText(kStatusConnection, ConnectionText(state_));
}

void PortSettingsDialog::ClosePort() {
  state_.ClosePort();
  EnablePortButtons();
  PostRefreshPorts();
}

void PortSettingsDialog::ReconnectTo(int radioId) {
  CheckRadio(kIdPortCom1, kIdPortCom4, radioId);
  ClosePort();
  OpenPort();
  EnablePortButtons();
}

void PortSettingsDialog::EnablePortButtons() {
  const bool open = state_.link.IsOpen();
  Enable(kIdPortOpenButton, !open);
  Enable(kIdPortCloseButton, open);
}

void PortSettingsDialog::ShowDevices() {
  for (int i = 0; i < 4; ++i) {
    const std::string path = state_.link.DevicePath(static_cast<std::uint32_t>(i + 1));
    SetText(kIdPortCom1Device + i, path);
    // Long stable names (/dev/serial/by-id/...) do not fit the label.
    SetToolTip(kIdPortCom1Device + i, path);
  }
}

void PortSettingsDialog::PostRefreshPorts() {
  if (state_.MainWindowHandle == ui::kNoWindow) return;
  ui::Message message;
  message.id = ui::kWmRefreshPorts;
  state_.host.Post(state_.MainWindowHandle, std::move(message));
}

}  // namespace trainradio
