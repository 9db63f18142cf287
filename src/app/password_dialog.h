#pragma once
// The password gate of the production-test page and of the monitor. Which
// password it expects follows MonitorPasswordFlag; every end clears the flag.

#include <functional>
#include <string>

#include "app/password_dialog_template.h"
#include "app/user_settings.h"
#include "exchange/program_state.h"
#include "ui/window.h"

namespace trainradio {

// True when the text is the password of the kind; never shows or logs it.
using PasswordCheck = std::function<bool(PasswordKind kind, const std::string& password)>;

class PasswordDialog : public ui::Window {
 public:
  PasswordDialog(ProgramState& state, PasswordCheck check);
  ~PasswordDialog() override;

  // Runs the dialog modally; kIdOk only after a correct password. The flag is
  // clear afterwards however the dialog ended.
  int Run(ui::Window* owner);

 protected:
  void OnCancel() override;
  void OnClose() override;

 private:
  void Check();
  void WipePasswordText();
  // Overwrites and empties what edit 2094 holds.
  void WipeTypedText();

  ProgramState& state_;
  PasswordCheck check_;
  std::string passwordText_;
};

}  // namespace trainradio
