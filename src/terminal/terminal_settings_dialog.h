#pragma once
// The terminal-settings mode page: a tab control with the basic and the user
// page, which of them is asked first for a received frame, and the parameter
// file that holds both pages' values.

#include <string>
#include <vector>

#include "exchange/receiving_window.h"
#include "terminal/basic_info_page.h"
#include "terminal/page_tab_ctrl.h"
#include "terminal/terminal_settings_dialog_template.h"
#include "terminal/user_info_page.h"

namespace trainradio {

class TerminalSettingsDialog : public ui::Window, public ReceivingWindow {
 public:
  explicit TerminalSettingsDialog(ProgramState& state);

  // A frame goes to the page whose chain awaits it, the active page
  // (ProgramState::ActiveTerminalPage) asked first.
  std::vector<ChainRunner*> Receivers() override;

  // The pages exist from construction; their windows from OnInitDialog.
  BasicInfoPage& basicPage() { return basicPage_; }
  UserInfoPage& userPage() { return userPage_; }
  PageTabCtrl& tabCtrl() { return tabCtrl_; }

  // Shows the radio's answers (whole frames) on the pages that show them, as
  // their reads do.
  void ShowAnswers(const std::vector<Bytes>& frames);
  // Opens a terminal backup into the pages; a notice names a file that is not
  // one and the pages keep their values.
  bool OpenBackup(const std::string& path);

 protected:
  void OnInitDialog() override;
  // A page never closes itself: Enter and Escape are ignored.
  void OnOK() override {}
  void OnCancel() override {}

 private:
  void ChooseFile(bool save);
  void ChooseBackup();
  // The parameter file as a whole: both pages' keys, one read or one replace.
  void SaveFile(const std::string& path);
  void OpenFile(const std::string& path);
  // Tells how a file's save or open went; after success both pages hold what
  // the file holds, and the caption names it.
  void Report(const std::string& path, const ProfileResult& result, const char* failedText, const char* doneText);

  ProgramState& state_;
  PageTabCtrl tabCtrl_;
  BasicInfoPage basicPage_;
  UserInfoPage userPage_;
};

}  // namespace trainradio
