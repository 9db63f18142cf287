#pragma once
// The headless host with the real clock, speaking on the terminal: a message
// box becomes a line on stderr, a question is answered by --yes, and a file
// dialog is answered by the file named on the command line, exactly as named.

#include <optional>
#include <ostream>
#include <string>

#include "ui/headless_host.h"

namespace trainradio::cli {

class CliHost : public ui::HeadlessHost {
 public:
  CliHost(std::ostream& err, bool yes);

  // The answer of the next file dialogs.
  void SetFile(std::string path) { file_ = std::move(path); }
  // A notice the command prints on stdout itself: not echoed on stderr as well.
  void ReportedByCommand(std::string text) { reportedByCommand_ = std::move(text); }

  int MessageBox(ui::Window* owner, const std::string& text, const std::string& caption,
                 unsigned flags) override;
  std::optional<std::string> FileDialog(ui::Window* owner, const ui::FileDialogRequest& request) override;

 private:
  std::ostream& err_;
  bool yes_;
  std::optional<std::string> file_;
  std::string reportedByCommand_;
};

}  // namespace trainradio::cli
