#include "cli/commands.h"
#include "terminal/terminal_settings_dialog.h"

namespace trainradio::cli {

namespace {

int ExitFor(CliSession::Outcome outcome) {
  return outcome == CliSession::Outcome::kDone ? kExitOk : kExitRadio;
}

// One step of a chain: a button of a page and the log text of its last response.
struct Step {
  ui::Window* page;
  int button;
  const char* successText;
};

int RunSteps(CliSession& session, TerminalSettingsDialog& dialog, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    // Pages lock their buttons for a moment after a chain; wait until they may be pressed.
    session.WaitFor([&] { return step.page->IsEnabled(step.button); }, 5000);
    const std::size_t boxes = session.host().messageBoxes().size();
    if (!step.page->Click(step.button)) {
      session.err() << "the button " << step.button << " could not be pressed\n";
      return kExitRadio;
    }
    const auto& shown = session.host().messageBoxes();
    for (std::size_t i = boxes; i < shown.size(); ++i) {
      const unsigned buttons = shown[i].flags & ui::mb::kButtonMask;
      const bool question = buttons == ui::mb::kOkCancel || buttons == ui::mb::kYesNo;
      // A declined question, or a refusal before anything was sent.
      if (!question || shown[i].answer == ui::kIdCancel || shown[i].answer == ui::kIdNo) return kExitRadio;
    }
    const int status = ExitFor(session.WaitForSuccess(step.successText));
    if (status != kExitOk) return status;
  }
  (void)dialog;
  return kExitOk;
}

int Read(CliSession& session, TerminalSettingsDialog& dialog) {
  if (session.options().outFile.empty()) {
    session.err() << "terminal read needs --out FILE\n";
    return kExitUsage;
  }
  if (!session.CheckOutFile()) return kExitUsage;
  if (!session.OpenPort()) return kExitUsage;
  const int status = RunSteps(session, dialog,
                              {{&dialog.basicPage(), kIdReadButton, "人工功率读取成功!"},
                               {&dialog.userPage(), kIdUserReadButton, "身份信息读取成功!"},
                               {&dialog.userPage(), kIdReadDispatchButton, "列调参数读取成功!"}});
  if (status != kExitOk) return status;
  session.host().SetFile(session.options().outFile);
  dialog.Click(kIdSaveFileButton);
  const std::string result = session.WaitForMessageBox();
  if (result != "文件保存成功!") return kExitUsage;
  if (!session.options().quiet) session.out() << result << '\n';
  return kExitOk;
}

int Write(CliSession& session, TerminalSettingsDialog& dialog) {
  if (session.options().inFile.empty()) {
    session.err() << "terminal write needs --in FILE\n";
    return kExitUsage;
  }
  session.host().SetFile(session.options().inFile);
  dialog.Click(kIdOpenFileButton);
  const std::string opened = session.WaitForMessageBox();
  if (opened != "文件打开成功!") return kExitUsage;
  if (!session.OpenPort()) return kExitUsage;
  return RunSteps(session, dialog,
                  {{&dialog.basicPage(), kIdWriteButton, "人工功率设置成功!"},
                   {&dialog.userPage(), kIdUserWriteButton, "身份信息设置成功!"},
                   {&dialog.userPage(), kIdWriteDispatchButton, "列调参数设置成功!"}});
}

}  // namespace

int RunTerminal(CliSession& session) {
  const auto& command = session.options().command;
  const std::string verb = command.size() > 1 ? command[1] : "";
  if (verb != "read" && verb != "write") {
    session.err() << "terminal needs read or write (try --help)\n";
    return kExitUsage;
  }
  TerminalSettingsDialog dialog(session.state());
  dialog.Create(nullptr);
  dialog.Show(true);
  session.Attach(dialog);
  return verb == "read" ? Read(session, dialog) : Write(session, dialog);
}

}  // namespace trainradio::cli
