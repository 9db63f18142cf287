#include "terminal/terminal_settings_dialog.h"

#include <string>

#include "terminal/terminal_frame_router.h"

namespace trainradio {

TerminalSettingsDialog::TerminalSettingsDialog(ProgramState& state)
    : ui::Window(state.host, TerminalSettingsDialogTemplate()),
      state_(state),
      exchange_(*this, state),
      tabCtrl_(*this, kIdPageTab),
      basicPage_(state),
      userPage_(state) {
  OnCommand(kIdOpenFileButton, [this] { ChooseFile(false); });
  OnCommand(kIdSaveFileButton, [this] { ChooseFile(true); });
  OnMessage(ui::kWmFrameReceived, [this](const ui::Message& m) -> std::int64_t {
    RouteTerminalFrame(exchange_, state_, m, basicPage_, userPage_);
    return 0;
  });
}

void TerminalSettingsDialog::OnInitDialog() {
  basicPage_.Create(this);
  tabCtrl_.AddTab(basicPage_, kBasicTabCaption, -1);
  userPage_.Create(this);
  tabCtrl_.AddTab(userPage_, kUserTabCaption, -1);
  tabCtrl_.SelectTab(1);
  tabCtrl_.SelectTab(0);
  basicPage_.SetUserPageWindow(userPage_.handle());
}

void TerminalSettingsDialog::ChooseFile(bool save) {
  ui::FileDialogRequest request;
  request.save = save;
  request.filter = kParameterFileFilter;
  request.defaultExtension = kParameterFileExtension;
  request.proposedName = kParameterFileProposedName;
  request.overwritePrompt = save;
  const std::optional<std::string> path = state_.host.FileDialog(this, request);
  if (!path) return;
  ui::Message message;
  message.id = ui::kWmParameterFile;
  message.wParam = save ? 1 : 0;
  message.payload = *path;
  state_.host.Post(basicPage_.handle(), std::move(message));
}

}  // namespace trainradio
