#pragma once
// The dialog services of the Qt host: message boxes and file dialogs, with
// Chinese buttons and labels on every desktop.

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "ui/host.h"

namespace trainradio::gui {

class QtDialogs {
 public:
  // `quitting` tells whether the program is ending: no dialog comes up then.
  explicit QtDialogs(std::function<bool()> quitting) : quitting_(std::move(quitting)) {}

  // Shows a message box over `parent` (nullptr: none) and returns the button
  // pressed; Escape answers Cancel, No or OK as the buttons allow. While
  // quitting: No for a question, else Cancel.
  int MessageBox(QWidget* parent, const std::string& text, const std::string& caption, unsigned flags) const;
  // The full path chosen, with the default extension when the name has none,
  // or nullopt on cancel. Saving over a file asks first.
  std::optional<std::string> FileDialog(QWidget* parent, const ui::FileDialogRequest& request) const;

  // Rejects every Qt dialog that is open (message boxes and file dialogs run
  // loops of their own).
  static void RejectOpenDialogs();

 private:
  std::function<bool()> quitting_;
};

}  // namespace trainradio::gui
