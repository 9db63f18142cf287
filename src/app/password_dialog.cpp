#include "app/password_dialog.h"

#include <sodium.h>

#include <utility>

namespace trainradio {

PasswordDialog::PasswordDialog(ProgramState& state, PasswordCheck check)
    : ui::Window(state.host, PasswordDialogTemplate()), state_(state), check_(std::move(check)) {
  OnCommand(kIdPasswordOkButton, [this] { Check(); });
  OnCommand(ui::kIdOk, [this] { Check(); });
  OnCommand(kIdPasswordCancelButton, [this] { OnCancel(); });
}

PasswordDialog::~PasswordDialog() { WipePasswordText(); }

int PasswordDialog::Run(ui::Window* owner) {
  const int result = RunModal(owner);
  // Also when the host ended the run itself (program end).
  state_.MonitorPasswordFlag = false;
  WipePasswordText();
  WipeTypedText();
  return result;
}

void PasswordDialog::WipeTypedText() {
  if (!HasControl(kIdPasswordEdit)) return;
  std::string& typed = control(kIdPasswordEdit).text;
  if (!typed.empty()) ::sodium_memzero(typed.data(), typed.size());
  SetText(kIdPasswordEdit, "");
}

void PasswordDialog::Check() {
  passwordText_ = GetText(kIdPasswordEdit);
  const PasswordKind kind = state_.MonitorPasswordFlag ? PasswordKind::kMonitor : PasswordKind::kProductionTest;
  const bool correct = !passwordText_.empty() && check_ && check_(kind, passwordText_);
  WipePasswordText();
  if (correct) {
    state_.MonitorPasswordFlag = false;
    EndDialog(ui::kIdOk);
    return;
  }
  MessageBox("密码不正确!", "提示", ui::mb::kOk | ui::mb::kIconInformation);
  // The next try starts from an empty box: typed after the wrong one it would
  // be appended to it and fail as well.
  WipeTypedText();
  FocusControl(kIdPasswordEdit);
}

void PasswordDialog::OnCancel() {
  state_.MonitorPasswordFlag = false;
  EndDialog(ui::kIdCancel);
}

void PasswordDialog::OnClose() { OnCancel(); }

void PasswordDialog::WipePasswordText() {
  if (!passwordText_.empty()) ::sodium_memzero(passwordText_.data(), passwordText_.size());
  passwordText_.clear();
}

}  // namespace trainradio
