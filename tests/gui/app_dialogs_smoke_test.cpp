// The application shell's dialogs rendered through the Qt host, one PNG each.

// Program headers come before Qt's: Qt's "slots" keyword macro would otherwise
// clash with a member of that name.
#include "app/about_dialog.h"
#include "app/main_dialog.h"
#include "app/password_dialog.h"
#include "app/port_settings_dialog.h"
#include "exchange/program_state.h"
#include "support/fake_link.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gui/qt_host.h"
#include "gui_test_support.h"

namespace trainradio::gui::testing {
namespace {

using AppDialogsSmokeTest = RenderTest;

TEST_F(AppDialogsSmokeTest, MainWindowLayout) {
  // The main window's own initialisation runs the port dialog modally; its
  // layout is what is looked at here.
  ui::Window main(host, MainDialogTemplate());
  Render(main, "main_dialog_102");
}

TEST_F(AppDialogsSmokeTest, About) {
  AboutDialog about(host);
  Render(about, "about_dialog_100");
}

TEST_F(AppDialogsSmokeTest, PortSettings) {
  PortSettingsDialog port(state);
  Render(port, "port_settings_dialog_133");
}

TEST_F(AppDialogsSmokeTest, Password) {
  PasswordDialog password(state, [](PasswordKind, const std::string&) { return false; });
  Render(password, "password_dialog");
}

}  // namespace
}  // namespace trainradio::gui::testing
