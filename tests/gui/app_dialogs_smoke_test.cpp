// The application shell's dialogs rendered through the Qt host, one PNG each.

// Program headers come before Qt's: Qt's "slots" keyword macro would otherwise
// clash with a member of that name.
#include "app/about_dialog.h"
#include "app/main_dialog.h"
#include "app/password_dialog.h"
#include "app/port_settings_dialog.h"
#include "app/records_window.h"
#include "records/record_store.h"
#include "exchange/program_state.h"
#include "link/posix_serial_port.h"
#include "support/fake_link.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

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

TEST_F(AppDialogsSmokeTest, SettingsMenuOpen) {
  ui::Window main(host, MainDialogTemplate());
  Render(main, "main_dialog_102");
  auto* bar = host.WidgetOf(main)->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QMenu* settings = bar->actions().front()->menu();
  ASSERT_NE(settings, nullptr);
  settings->popup(bar->mapToGlobal(QPoint(0, bar->height())));
  QApplication::processEvents();
  QStringList texts;
  for (QAction* action : settings->actions()) {
    texts << action->text();
    if (action->text() == QStringLiteral("写前备份(&B)") || action->text() == QStringLiteral("写后校验(&V)")) {
      EXPECT_TRUE(action->isCheckable());
    }
  }
  EXPECT_TRUE(texts.contains(QStringLiteral("写前备份(&B)")));
  EXPECT_TRUE(texts.contains(QStringLiteral("打开备份(&O)...")));
  EXPECT_FALSE(SaveScreenshot(settings, "main_settings_menu").empty());
  settings->close();
}

TEST_F(AppDialogsSmokeTest, About) {
  AboutDialog about(host);
  Render(about, "about_dialog_100");
}

TEST_F(AppDialogsSmokeTest, PortSettings) {
  PortSettingsDialog port(state);
  Render(port, "port_settings_dialog_133");
}

TEST_F(AppDialogsSmokeTest, PortSettingsShowingTheLongestReason) {
  // No permission is the longest reason a failed open gives; it must fit.
  PortSettingsDialog port(state);
  port.SetText(kIdPortFailureText, NoPermissionText("/dev/ttyUSB0"));
  Render(port, "port_settings_dialog_133_no_permission");
}

TEST_F(AppDialogsSmokeTest, Password) {
  PasswordDialog password(state, [](PasswordKind, const std::string&) { return false; });
  Render(password, "password_dialog");
}

TEST_F(AppDialogsSmokeTest, Records) {
  std::string dir = (std::filesystem::temp_directory_path() / "trainradio-gui-records-XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  records::StoreConfig config;
  config.sqlitePath = dir + "/records.sqlite3";
  config.bench = "line-2-bench-3";
  config.operatorName = "wang";
  {
    auto store = records::MakeRecordStore(config);
    for (int sequence = 1; sequence <= 12; ++sequence) {
      records::CodeClaim c;
      c.year = "26";
      c.batch = "1";
      c.sequence = sequence;
      c.typeIndex = 4;
      c.typeCode = 0x21;
      c.typeText = "RM20T数字手持机UHF403~470MHz（列调型）";
      c.port = "COM1 /dev/ttyUSB0";
      const auto claimed = store->Claim(c);
      ASSERT_TRUE(claimed.status.ok()) << claimed.status.message;
      if (sequence != 7) {
        ASSERT_TRUE(store->Conclude(claimed.id, records::Outcome::kConfirmed).ok());
      }
    }
  }
  RecordsWindow window(host, config);
  Render(window, "records_window_170");
  EXPECT_EQ(window.ItemCount(kIdRecordsList), 12);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace trainradio::gui::testing
