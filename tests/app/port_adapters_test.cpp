// The adapters in the window: the model beside each COM button, mapping
// another adapter, refreshing on plug and pull, the main window's notice when
// the open port's adapter goes and comes back, and the doctor's dialog. The
// devices are recorded udev properties fed through the headless host's watch.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "app/doctor_dialog.h"
#include "app/main_dialog.h"
#include "app/port_settings_dialog.h"
#include "app_test_support.h"
#include "ports/device_source.h"
#include "ui/headless_host.h"

namespace trainradio {
namespace {

using ::testing::HasSubstr;

// Builds the recorded udev properties of one adapter at /dev/ttyUSB<n>, in a socket numbered n +
// 2. For example, n = 1 with serial "A50285BI" gives DEVNAME /dev/ttyUSB1 and ID_PATH ending
// "usb-0:3:1.0". Its DEVLINKS then hold a by-path link ending "-port0" and the by-id link
// /dev/serial/by-id/usb-A50285BI-if00-port0. An empty serial leaves out the by-id link, so the
// by-path name is the only stable one.
std::string Adapter(int n, const std::string& model, const std::string& serial) {
  const std::string node = "/dev/ttyUSB" + std::to_string(n);
  const std::string path = "pci-0000:00:14.0-usb-0:" + std::to_string(n + 2) + ":1.0";
  return "DEVPATH=/devices/usb1/1-" + std::to_string(n + 2) + "/ttyUSB" + std::to_string(n) + "/tty/ttyUSB" +
         std::to_string(n) + "\nDEVNAME=" + node + "\nSUBSYSTEM=tty\nID_BUS=usb\nID_VENDOR_ID=1a86\nID_MODEL_ID=7523\n" +
         "ID_MODEL_FROM_DATABASE=" + model + "\nID_SERIAL_SHORT=" + serial + "\nID_PATH=" + path +
         "\nDEVLINKS=/dev/serial/by-path/" + path + "-port0" +
         (serial.empty() ? "" : " /dev/serial/by-id/usb-" + serial + "-if00-port0") + "\n";
}

// A link whose COM numbers open what a mapping says, as the real one does.
class MappedLink : public apptest::RecordingLink {
 public:
  using RecordingLink::RecordingLink;
  // A COM number with an entry in `paths` opens that path. Any other number opens /dev/ttyUSB<port
  // - 1>, so COM1 is /dev/ttyUSB0 and COM2 is /dev/ttyUSB1 unless a test or `remap` says
  // otherwise.
  std::string DevicePath(std::uint32_t port) const override {
    const auto it = paths.find(port);
    return it != paths.end() ? it->second : "/dev/ttyUSB" + std::to_string(port - 1);
  }
  // Filled directly by tests and by the fixture's `remap` when a mapping is accepted.
  std::map<std::uint32_t, std::string> paths;
};

class PortAdaptersTest : public ::testing::Test {
 protected:
  // Every test starts with two adapters present: /dev/ttyUSB0, which has no serial number, and
  // /dev/ttyUSB1, which has one. Status-bar writes land in `status` by part index.
  PortAdaptersTest() {
    devices.Add(ports::ParseProperties(Adapter(0, "CH340 serial converter", "")));
    devices.Add(ports::ParseProperties(Adapter(1, "FT232 Serial (UART) IC", "A50285BI")));
    state.SetStatusText = [this](int part, const std::string& text) { status[part] = text; };
  }

  // `remap` records every request as "COM<n>=<path>" before deciding, so refused requests are
  // recorded too. With `refuse` set it returns the error text and leaves `link.paths` alone.
  // Otherwise it stores the mapping and returns an empty string, which the dialog treats as
  // success. `diagnose` answers at once with a line ending in the found-radio text that the doctor
  // test waits for.
  PortServices Services() {
    PortServices services;
    services.devices = &devices;
    services.remap = [this](std::uint32_t port, const std::string& path) -> std::string {
      remapped.push_back("COM" + std::to_string(port) + "=" + path);
      if (refuse) return "设置文件不可写";
      link.paths[port] = path;
      return {};
    };
    services.diagnose = [this](std::uint32_t port, const std::string& path) {
      return "COM" + std::to_string(port) + " " + path + " [正常] 找到电台";
    };
    return services;
  }

  // Declaration order is construction order: `session` needs `host` and `link`, and `state` needs
  // `session`, so these members must stay above them.
  ui::HeadlessHost host;
  MappedLink link;
  testing::TestSession session{host, link};
  ProgramState state{host, session};
  ports::RecordedDeviceSource devices;
  std::map<int, std::string> status;
  std::vector<std::string> remapped;
  bool refuse = false;
};

std::vector<std::string> Items(ui::Window& w, int id) {
  std::vector<std::string> items;
  for (int i = 0; i < w.ItemCount(id); ++i) items.push_back(w.ItemText(id, i));
  return items;
}

// COM3 maps to a pseudo-terminal path and COM4 to a by-path name in socket 9, and no recorded
// adapter matches either. COM1 and COM2 keep their default ttyUSB0 and ttyUSB1. Item 0 is the
// adapter now behind the number, or the not-plugged-in text. Each later item offers another
// present adapter with its device node.
TEST_F(PortAdaptersTest, EachComButtonShowsItsAdaptersModelAndOffersTheOthers) {
  link.paths[3] = "/tmp/radio-pty";
  link.paths[4] = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:9:1.0-port0";
  PortSettingsDialog dialog(state);
  dialog.UsePorts(Services());
  host.ScriptModal(kPortSettingsDialogId, [&](ui::Window& w) {
    EXPECT_EQ(Items(w, kIdPortCom1Adapter),
              (std::vector<std::string>{"CH340 serial converter", "改用 FT232 Serial (UART) IC /dev/ttyUSB1"}));
    EXPECT_EQ(Items(w, kIdPortCom1Adapter + 1),
              (std::vector<std::string>{"FT232 Serial (UART) IC", "改用 CH340 serial converter /dev/ttyUSB0"}));
    EXPECT_EQ(w.ItemText(kIdPortCom1Adapter + 2, 0), "（未插入）") << "a pseudo-terminal path that is not there";
    EXPECT_EQ(w.ItemText(kIdPortCom1Adapter + 3, 0), "（未插入）");
    // The placeholder plus the two present adapters makes three items.
    EXPECT_EQ(w.ItemCount(kIdPortCom1Adapter + 3), 3) << "both adapters offered to a COM number whose adapter is gone";
    EXPECT_TRUE(w.IsEnabled(kIdPortCom1Adapter));
    // Long stable names do not fit the label: the tooltip holds the whole path.
    EXPECT_EQ(w.GetText(kIdPortCom1Device + 3), link.paths[4]);
    EXPECT_EQ(w.control(kIdPortCom1Device + 3).toolTip, link.paths[4]);
    EXPECT_THAT(w.control(kIdPortCom1Adapter + 1).toolTip,
                HasSubstr("/dev/serial/by-id/usb-A50285BI-if00-port0"));
    w.Click(kIdPortCancelButton);
  });
  dialog.RunModal(nullptr);
}

// Choosing item 1 remaps at once. The device field shows the by-id name when a serial exists and
// the by-path name otherwise, and item 0 becomes the newly mapped model. Mappings reach `remap` in
// click order.
TEST_F(PortAdaptersTest, ChoosingAnotherAdapterMapsItsStablestNameToThatComNumber) {
  PortSettingsDialog dialog(state);
  dialog.UsePorts(Services());
  host.ScriptModal(kPortSettingsDialogId, [&](ui::Window& w) {
    w.SelectItem(kIdPortCom1Adapter, 1);  // the FTDI, which has a serial number: its by-id name
    EXPECT_EQ(w.GetText(kIdPortCom1Device), "/dev/serial/by-id/usb-A50285BI-if00-port0");
    EXPECT_EQ(w.ItemText(kIdPortCom1Adapter, 0), "FT232 Serial (UART) IC");
    w.SelectItem(kIdPortCom1Adapter + 2, 1);  // the CH340 has none: its socket's by-path name
    EXPECT_EQ(w.GetText(kIdPortCom1Device + 2), "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0");
    EXPECT_EQ(w.GetText(kIdPortFailureText), "");
    w.Click(kIdPortCancelButton);
  });
  dialog.RunModal(nullptr);
  EXPECT_EQ(remapped, (std::vector<std::string>{"COM1=/dev/serial/by-id/usb-A50285BI-if00-port0",
                                                "COM3=/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0"}));
  EXPECT_TRUE(link.calls.empty()) << "mapping opens nothing";
}

// When `remap` returns an error, its text goes to the failure label, and both the device field and
// the chooser fall back to COM1's current adapter.
TEST_F(PortAdaptersTest, AMappingTheSettingsRefuseIsSaidAndNothingChanges) {
  refuse = true;
  PortSettingsDialog dialog(state);
  dialog.UsePorts(Services());
  host.ScriptModal(kPortSettingsDialogId, [&](ui::Window& w) {
    w.SelectItem(kIdPortCom1Adapter, 1);
    EXPECT_EQ(w.GetText(kIdPortFailureText), "设置文件不可写");
    EXPECT_EQ(w.GetText(kIdPortCom1Device), "/dev/ttyUSB0");
    EXPECT_EQ(w.CurSel(kIdPortCom1Adapter), 0);
    w.Click(kIdPortCancelButton);
  });
  dialog.RunModal(nullptr);
}

// Without `UsePorts` there is no device source and no doctor, so the adapter chooser is disabled
// and shows only the placeholder, and the doctor button is disabled.
TEST_F(PortAdaptersTest, WithoutAListingOrDoctorTheDialogOffersNeither) {
  PortSettingsDialog dialog(state);
  host.ScriptModal(kPortSettingsDialogId, [&](ui::Window& w) {
    EXPECT_FALSE(w.IsEnabled(kIdPortCom1Adapter));
    EXPECT_EQ(w.ItemText(kIdPortCom1Adapter, 0), "（未插入）");
    EXPECT_FALSE(w.IsEnabled(kIdPortDoctorButton));
    w.Click(kIdPortCancelButton);
  });
  dialog.RunModal(nullptr);
}

class MainWindowAdaptersTest : public PortAdaptersTest {
 protected:
  // The script is registered before `Create` because the main window brings up the port dialog,
  // and the script answers it with Open. After `Pump` the link must be open on COM1, and every
  // test below assumes so.
  void Start() {
    host.ScriptModal(kPortSettingsDialogId, [](ui::Window& w) { w.Click(kIdPortOpenButton); });
    main = std::make_unique<MainDialog>(state, [](PasswordKind, const std::string&) { return false; });
    main->UsePorts(Services());
    main->Create(nullptr);
    host.Pump();
    ASSERT_TRUE(link.IsOpen());
  }
  // The operation part of the main status bar, where adapter notices appear. Its default text is
  // "状态信息".
  std::string Notice() const { return main->StatusText(kIdMainStatusBar, kStatusOperation); }

  std::unique_ptr<MainDialog> main;
  std::vector<std::string> doctorTexts;
};

// Pulling another adapter leaves the notice alone. Pulling ttyUSB0, which is behind the open COM1,
// is handled in exactly one watched descriptor. Plugging it back only asks the technician to
// reopen, so the link still shows only the first open.
TEST_F(MainWindowAdaptersTest, SaysWhenTheOpenPortsAdapterIsPulledAndWhenItIsBack) {
  Start();
  devices.Pull("/dev/ttyUSB1");  // another adapter: not ours
  host.PollWatchedFds();
  EXPECT_EQ(Notice(), "状态信息");
  devices.Pull("/dev/ttyUSB0");
  EXPECT_EQ(host.PollWatchedFds(), 1);
  EXPECT_EQ(Notice(), "COM1 的串口适配器已拔出");
  devices.Plug(ports::ParseProperties(Adapter(0, "CH340 serial converter", "")));
  host.PollWatchedFds();
  EXPECT_EQ(Notice(), "COM1 的串口适配器已插回，请按“打开串口”重新连接");
  EXPECT_EQ(link.calls, (std::vector<std::string>{"open 1 9600"})) << "reopened only on the technician's word";
}

// Closing the port stops the watch, so pulling its adapter afterwards leaves the default notice.
TEST_F(MainWindowAdaptersTest, APortClosedByHandIsNoLongerWatched) {
  Start();
  main->Click(kIdMainCloseButton);
  devices.Pull("/dev/ttyUSB0");
  host.PollWatchedFds();
  EXPECT_EQ(Notice(), "状态信息");
}

// The adapter is pulled while the port is open: the line is lost first and
// the port closed, and the adapter's return is still announced.
TEST_F(MainWindowAdaptersTest, AnAdapterBackAfterTheLineWasLostIsAnnounced) {
  // Losing the line raises a message box, so its answer is queued before `Lose`, and `Pump`
  // delivers the loss. The pull and the plug then arrive in a single poll.
  Start();
  host.AnswerMessageBox(ui::kIdOk);
  link.Lose("串口设备 /dev/ttyUSB0 已断开");
  host.Pump();
  devices.Pull("/dev/ttyUSB0");
  devices.Plug(ports::ParseProperties(Adapter(0, "CH340 serial converter", "")));
  host.PollWatchedFds();
  EXPECT_EQ(Notice(), "COM1 的串口适配器已插回，请按“打开串口”重新连接");
}

// With the dialog open, plugging ttyUSB2 gives every chooser a third item, and COM3, whose default
// node is ttyUSB2, shows the new model. Pulling ttyUSB0 turns COM1 back to the placeholder.
TEST_F(MainWindowAdaptersTest, ThePortDialogFollowsPlugAndPullWhileItIsOpen) {
  Start();
  host.ScriptModal(kPortSettingsDialogId, [&](ui::Window& w) {
    EXPECT_EQ(w.ItemCount(kIdPortCom1Adapter), 2);
    devices.Plug(ports::ParseProperties(Adapter(2, "CP2102 USB to UART Bridge Controller", "0001")));
    host.PollWatchedFds();
    EXPECT_EQ(w.ItemCount(kIdPortCom1Adapter), 3);
    EXPECT_EQ(w.ItemText(kIdPortCom1Adapter + 2, 0), "CP2102 USB to UART Bridge Controller");
    devices.Pull("/dev/ttyUSB0");
    host.PollWatchedFds();
    EXPECT_EQ(w.ItemText(kIdPortCom1Adapter, 0), "（未插入）");
    w.Click(kIdPortCancelButton);
  });
  main->Click(kIdMainPortSettingsButton);
}

// From the dialog the doctor checks the checked radio, COM2, which is /dev/ttyUSB1. From the help
// menu it checks COM1, the open port, which is /dev/ttyUSB0. The nested doctor script must be
// registered before the doctor button is clicked.
TEST_F(MainWindowAdaptersTest, TheDoctorRunsForTheCheckedPortFromTheDialogAndTheHelpMenu) {
  Start();
  ui::HeadlessHost::ModalScript readDoctor = [&](ui::Window& w) {
    EXPECT_THAT(w.Caption(), HasSubstr("串口诊断"));
    // The checks end on a worker thread; their text arrives as a message.
    for (int i = 0; i < 2000 && w.GetText(kIdDoctorText).find("找到电台") == std::string::npos; ++i) {
      host.Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    doctorTexts.push_back(w.GetText(kIdDoctorText));
    EXPECT_TRUE(w.IsEnabled(kIdDoctorAgainButton));
    w.Click(kIdDoctorCloseButton);
  };
  host.ScriptModal(kPortSettingsDialogId, [&](ui::Window& w) {
    w.CheckRadio(kIdPortCom1, kIdPortCom4, kIdPortCom1 + 1);
    host.ScriptModal(kDoctorDialogId, readDoctor);
    w.Click(kIdPortDoctorButton);
    w.Click(kIdPortCancelButton);
  });
  main->Click(kIdMainPortSettingsButton);
  host.ScriptModal(kDoctorDialogId, readDoctor);
  main->ChooseMenu(kIdMenuDoctor);
  EXPECT_EQ(doctorTexts, (std::vector<std::string>{"COM2 /dev/ttyUSB1 [正常] 找到电台", "COM1 /dev/ttyUSB0 [正常] 找到电台"}));
  EXPECT_EQ(link.calls, (std::vector<std::string>{"open 1 9600"})) << "the doctor does not touch the link";
}

}  // namespace
}  // namespace trainradio
