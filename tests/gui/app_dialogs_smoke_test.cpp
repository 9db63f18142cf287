// The application shell's dialogs rendered through the Qt host, one PNG each.

// Program headers come before Qt's: Qt's "slots" keyword macro would otherwise
// clash with a member of that name.
#include "app/about_dialog.h"
#include "app/doctor_dialog.h"
#include "app/main_dialog.h"
#include "app/password_dialog.h"
#include "app/port_settings_dialog.h"
#include "app/records_window.h"
#include "records/record_store.h"
#include "exchange/program_state.h"
#include "link/posix_serial_port.h"
#include "ports/device_source.h"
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

// A bench with three adapters, as udev recorded them; COM2 opens the FTDI by
// its by-id name, which is too long for its label.
TEST_F(AppDialogsSmokeTest, PortSettingsWithTheAdaptersModels) {
  struct BenchLink : trainradio::testing::FakeLink {
    using FakeLink::FakeLink;
    std::string DevicePath(std::uint32_t port) const override {
      return port == 2 ? "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"
                       : "/dev/ttyUSB" + std::to_string(port == 1 ? 0 : port - 1);
    }
  };
  BenchLink bench;
  trainradio::testing::TestSession benchSession{host, bench};
  ProgramState benchState{host, benchSession};
  ports::RecordedDeviceSource devices;
  const auto adapter = [](int n, const std::string& ids, const std::string& model, const std::string& serial,
                          const std::string& byId) {
    return ports::ParseProperties("DEVPATH=/devices/usb1/1-" + std::to_string(n + 2) + "/tty/ttyUSB" +
                                  std::to_string(n) + "\nDEVNAME=/dev/ttyUSB" + std::to_string(n) +
                                  "\nSUBSYSTEM=tty\nID_BUS=usb\nID_VENDOR_ID=" + ids.substr(0, 4) +
                                  "\nID_MODEL_ID=" + ids.substr(5) + "\nID_MODEL_FROM_DATABASE=" + model +
                                  "\nID_SERIAL_SHORT=" + serial + "\nDEVLINKS=" + byId + "\n");
  };
  devices.Add(adapter(0, "1a86:7523", "CH340 serial converter", "", ""));
  devices.Add(adapter(1, "0403:6001", "FT232 Serial (UART) IC", "A50285BI",
                      "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
  devices.Add(adapter(3, "10c4:ea60", "CP2102 USB to UART Bridge Controller", "0001", ""));
  PortSettingsDialog port(benchState);
  PortServices services;
  services.devices = &devices;
  services.remap = [](std::uint32_t, const std::string&) { return std::string(); };
  services.diagnose = [](std::uint32_t, const std::string&) { return std::string(); };
  port.UsePorts(services);
  port.Create(nullptr);
  port.Show(true);
  EXPECT_FALSE(SaveScreenshot(port, "port_settings_dialog_133_adapters").empty());
  EXPECT_EQ(port.ItemText(kIdPortCom1Adapter, 0), "CH340 serial converter");
  EXPECT_EQ(port.ItemText(kIdPortCom1Adapter + 2, 0), "（未插入）");
  QWidget* label = nullptr;
  for (std::size_t i = 0; i < port.controls().size(); ++i) {
    if (port.controls()[i].tpl.id == kIdPortCom1Device + 1) label = host.ControlWidgetAt(port, i);
  }
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->toolTip().toStdString(), "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0")
      << "the whole path of a label too short for it";
}

TEST_F(AppDialogsSmokeTest, DoctorFindings) {
  const std::string findings =
      "COM1（/dev/ttyUSB0）：\n  [正常] 设备 /dev/ttyUSB0（CH340 serial converter），USB 口 pci-0000:00:14.0-usb-0:2:1.0 存在\n"
      "  [正常] 驱动 ch341 已绑定\n  [问题] 用户 wang 不能读写 /dev/ttyUSB0。只有 dialout 组的成员可以打开它。\n"
      "      解决：sudo usermod -aG dialout \"$USER\"，然后注销并重新登录\n  [正常] 没有其他程序打开 /dev/ttyUSB0\n"
      "  [注意] ModemManager 正在运行（PID 512），会向新插入的此适配器发送探测数据，干扰与电台的通信\n";
  DoctorDialog doctor(host, [&](std::uint32_t, const std::string&) { return findings; }, 1, "/dev/ttyUSB0");
  doctor.Create(nullptr);
  doctor.Show(true);
  ASSERT_TRUE(WaitUntil([&] { return doctor.GetText(kIdDoctorText) == findings; }, 5000));
  EXPECT_FALSE(SaveScreenshot(doctor, "doctor_dialog").empty());
  EXPECT_THAT(ClippedTexts(doctor), ::testing::IsEmpty());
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
