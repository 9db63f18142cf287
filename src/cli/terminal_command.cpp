#include "cli/commands.h"
#include "terminal/terminal_file.h"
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

int RunSteps(CliSession& session, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    // A page's buttons stay locked until its chain has ended.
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
  return kExitOk;
}

// Chooses `path` in the file dialog of a file button; the box that reports the result.
std::string FileButton(CliSession& session, TerminalSettingsDialog& dialog, int button, const std::string& path) {
  const std::size_t boxes = session.host().messageBoxes().size();
  session.host().SetFile(path);
  dialog.Click(button);
  const auto& shown = session.host().messageBoxes();
  return shown.size() > boxes ? shown[boxes].text : std::string();
}

int Read(CliSession& session, TerminalSettingsDialog& dialog) {
  if (session.options().outFile.empty()) {
    session.err() << "terminal read needs --out FILE\n";
    return kExitUsage;
  }
  if (!session.CheckOutFile()) return kExitUsage;
  if (!session.OpenPort()) return kExitUsage;
  const int status = RunSteps(session,
                              {{&dialog.basicPage(), kIdReadButton, "人工功率读取成功!"},
                               {&dialog.userPage(), kIdUserReadButton, "身份信息读取成功!"},
                               {&dialog.userPage(), kIdReadDispatchButton, "列调参数读取成功!"}});
  if (status != kExitOk) return status;
  const std::string result = FileButton(session, dialog, kIdSaveFileButton, session.options().outFile);
  if (result != kFileSavedText) return kExitUsage;
  if (!session.options().quiet) session.out() << result << '\n';
  return kExitOk;
}

// Names every reason why the file cannot go to a radio as it stands; true when
// there is none.
bool FileUsable(CliSession& session, const std::string& path) {
  const std::vector<FileProblem> problems = CheckTerminalFile(path);
  for (const FileProblem& p : problems) {
    session.err() << path;
    if (p.line > 0) session.err() << ':' << p.line;
    session.err() << ": " << (p.key.empty() ? "" : p.key + ": ") << p.text << '\n';
  }
  if (!problems.empty()) session.err() << "nothing was sent to the radio\n";
  return problems.empty();
}

int Write(CliSession& session, TerminalSettingsDialog& dialog) {
  if (session.options().inFile.empty()) {
    session.err() << "terminal write needs --in FILE\n";
    return kExitUsage;
  }
  if (!FileUsable(session, session.options().inFile)) return kExitUsage;
  if (FileButton(session, dialog, kIdOpenFileButton, session.options().inFile) != kFileOpenedText) return kExitUsage;
  if (!session.OpenPort()) return kExitUsage;
  return RunSteps(session,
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
