/*
 * Turns the headless host's dialogs into terminal behaviour. Each message box is flattened to one
 * line on the error stream and answered from the --yes choice before the base host handles it.
 * Each file dialog returns the path given to SetFile, unchanged.
 */
#include "cli/cli_host.h"

namespace trainradio::cli {

CliHost::CliHost(std::ostream& err, bool yes)
    : ui::HeadlessHost(ui::HeadlessHost::Clock::kReal), err_(err), yes_(yes) {}

int CliHost::MessageBox(ui::Window* owner, const std::string& text, const std::string& caption,
                        unsigned flags) {
  const unsigned buttons = flags & ui::mb::kButtonMask;
  const bool question = buttons == ui::mb::kOkCancel || buttons == ui::mb::kYesNo;
  int answer = ui::kIdOk;
  if (question) {
    if (buttons == ui::mb::kYesNo) answer = yes_ ? ui::kIdYes : ui::kIdNo;
    else answer = yes_ ? ui::kIdOk : ui::kIdCancel;
  }
  // A question is always printed. A plain notice is skipped only when its text equals the one the
  // command said it prints itself, so an empty reportedByCommand_ suppresses nothing.
  if (question || reportedByCommand_.empty() || text != reportedByCommand_) {
    std::string line = caption.empty() ? text : caption + ": " + text;
    for (auto& c : line) {
      if (c == '\r' || c == '\n') c = ' ';
    }
    err_ << line;
    if (question) err_ << (yes_ ? " [--yes: OK]" : " [declined; --yes answers OK]");
    err_ << '\n';
  }
  AnswerMessageBox(answer);
  return ui::HeadlessHost::MessageBox(owner, text, caption, flags);
}

std::optional<std::string> CliHost::FileDialog(ui::Window*, const ui::FileDialogRequest&) {
  // The path as typed: a dialog's default extension would turn /dev/full into
  // /dev/full.ini and a folder into a file beside it.
  return file_;
}

}  // namespace trainradio::cli
