// The sources of the device list: recorded properties and events, /sys as a
// container without udev has it (a made tree and this machine's own).

#include "ports/device_source.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "recorded_devices.h"
#include "support/temp_dir.h"

namespace trainradio::ports {
namespace {

namespace fs = std::filesystem;
using testing::Recorded;

bool Readable(int fd) {
  // A zero timeout makes poll only look, so the test never blocks on the descriptor.
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

std::vector<std::string> Nodes(const std::vector<SerialDevice>& devices) {
  std::vector<std::string> nodes;
  for (const auto& d : devices) nodes.push_back(d.devNode);
  return nodes;
}

TEST(RecordedDeviceSourceTest, PlugPullAndReplugAreEventsThatWakeTheWatch) {
  RecordedDeviceSource source;
  // A device added before any plugging raises no event.
  source.Add(Recorded(testing::kBuiltIn));
  EXPECT_FALSE(Readable(source.WatchFd())) << "what was there at the start is no event";

  source.Plug(Recorded(testing::kCh340));
  // A device that is not a serial device is neither listed nor reported.
  source.Plug(Recorded(testing::kConsole));  // no serial device: no event
  EXPECT_TRUE(Readable(source.WatchFd()));
  EXPECT_EQ(Nodes(source.Enumerate()), (std::vector<std::string>{"/dev/ttyS0", "/dev/ttyUSB0"}));
  // TakeEvents returns the pending events and leaves the watch descriptor no longer readable.
  auto events = source.TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].action, DeviceEvent::Action::kAdd);
  EXPECT_FALSE(Readable(source.WatchFd())) << "taking the events drains the watch";

  // A pull, a replug and a pull of a node never present give exactly one removal and one addition,
  // in that order.
  source.Pull("/dev/ttyUSB0");
  source.Plug(Recorded(testing::kCh340));
  source.Pull("/dev/ttyUSB9");  // never there: nothing
  events = source.TakeEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].action, DeviceEvent::Action::kRemove);
  // The removal event carries the device as it was, so its model text is still there.
  EXPECT_EQ(events[0].device.ModelText(), "CH340 serial converter") << "a pull names what was pulled";
  EXPECT_EQ(events[1].action, DeviceEvent::Action::kAdd);
  EXPECT_EQ(source.Enumerate().size(), 2u);
}

// /sys as the kernel lays it out for a CH340 on USB port 1-2, a built-in
// port, a built-in port without a UART, and a virtual console.
class SysfsTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // USB device 1-2 holds the vendor, product and name. Its interface 1-2:1.0 holds the interface
    // number and a link to the ch341 USB driver, and the tty below it links to the ch341-uart
    // driver. The class/tty links lead into these trees.
    const fs::path usb = sys() / "devices/pci0000:00/usb1/1-2";
    const fs::path port = usb / "1-2:1.0/ttyUSB0";
    Write(usb / "idVendor", "1a86");
    Write(usb / "idProduct", "7523");
    Write(usb / "product", "USB Serial");
    Write(usb / "1-2:1.0/bInterfaceNumber", "00");
    Dir(sys() / "bus/usb/drivers/ch341");
    Dir(sys() / "bus/usb-serial/drivers/ch341-uart");
    Link(usb / "1-2:1.0/driver", "../../../../bus/usb/drivers/ch341");
    Link(port / "driver", "../../../../../bus/usb-serial/drivers/ch341-uart");
    Dir(port / "tty/ttyUSB0");
    Link(port / "tty/ttyUSB0/device", "../../../ttyUSB0");
    Link(sys() / "class/tty/ttyUSB0", "../../devices/pci0000:00/usb1/1-2/1-2:1.0/ttyUSB0/tty/ttyUSB0");

    const fs::path pnp = sys() / "devices/pnp0/00:00";
    Dir(sys() / "bus/pnp/drivers/serial");
    Link(pnp / "driver", "../../../bus/pnp/drivers/serial");
    // ttyS0 sits under a PnP device bound to the serial driver and has type 4. ttyS1 has type 0
    // and tty1 has no device link, so neither should be listed.
    Write(pnp / "tty/ttyS0/type", "4");
    Link(pnp / "tty/ttyS0/device", "../..");
    Link(sys() / "class/tty/ttyS0", "../../devices/pnp0/00:00/tty/ttyS0");
    Write(sys() / "devices/platform/serial8250/tty/ttyS1/type", "0");
    Link(sys() / "devices/platform/serial8250/tty/ttyS1/device", "../..");
    Link(sys() / "class/tty/ttyS1", "../../devices/platform/serial8250/tty/ttyS1");
    Dir(sys() / "devices/virtual/tty/tty1");
    Link(sys() / "class/tty/tty1", "../../devices/virtual/tty/tty1");

    // The dev tree holds the node and the by-id and by-path links that point to it.
    Write(dev() / "ttyUSB0", "");
    Link(dev() / "serial/by-id/usb-1a86_USB_Serial-if00-port0", "../../ttyUSB0");
    Link(dev() / "serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", "../../ttyUSB0");
  }

  fs::path sys() const { return temp_.path() + "/sys"; }
  fs::path dev() const { return temp_.path() + "/dev"; }
  static void Dir(const fs::path& p) { fs::create_directories(p); }
  static void Write(const fs::path& p, const std::string& text) {
    Dir(p.parent_path());
    // Each value ends with a newline, so the reader must strip it to match values such as "1a86".
    std::ofstream(p) << text << "\n";
  }
  static void Link(const fs::path& p, const std::string& target) {
    Dir(p.parent_path());
    // On POSIX systems create_directory_symlink makes the same link as create_symlink, so it also
    // serves for file targets.
    fs::create_directory_symlink(target, p);
  }

  trainradio::testing::TempDir temp_;
};

TEST_F(SysfsTreeTest, ReadsAdaptersAndBuiltInPortsWithTheNamesUdevWouldGive) {
  // Passing false builds a source that does not listen for events.
  const auto source = MakeSysfsDeviceSource(sys().string(), dev().string(), false);
  const std::vector<SerialDevice> devices = source->Enumerate();
  // Only ttyS0 and ttyUSB0 are listed; ttyS1 and tty1 are left out.
  ASSERT_EQ(Nodes(devices), (std::vector<std::string>{dev().string() + "/ttyS0", dev().string() + "/ttyUSB0"}));
  const SerialDevice& builtIn = devices[0];
  EXPECT_FALSE(builtIn.usb);
  EXPECT_EQ(builtIn.driver, "serial");
  const SerialDevice& adapter = devices[1];
  EXPECT_TRUE(adapter.usb);
  EXPECT_EQ(adapter.vendorId, "1a86");
  EXPECT_EQ(adapter.modelId, "7523");
  EXPECT_EQ(adapter.ModelText(), "USB Serial");
  // The driver reported is the interface's USB driver, not the usb-serial one.
  EXPECT_EQ(adapter.driver, "ch341");
  EXPECT_EQ(adapter.interfaceNumber, "00");
  // No serial attribute exists in the tree, so the serial is empty.
  EXPECT_EQ(adapter.serial, "");
  // The socket is formed from the USB port directory name 1-2.
  EXPECT_EQ(adapter.socket, "usb-1-2");
  EXPECT_EQ(adapter.byId, (std::vector<std::string>{dev().string() + "/serial/by-id/usb-1a86_USB_Serial-if00-port0"}));
  EXPECT_EQ(adapter.byPath.size(), 1u);
  EXPECT_EQ(source->WatchFd(), -1) << "not listening";
  EXPECT_TRUE(source->TakeEvents().empty());
}

// What this machine's /sys holds: every tty with a device behind it (and a
// UART, for built-in ports) is listed; consoles and pseudo-terminals are not.
TEST(SysfsDeviceSourceTest, ListsWhatThisMachinesSysHolds) {
  std::set<std::string> expected;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/sys/class/tty", ec)) {
    // Builds the expected set by the same rule: a tty needs a device link, and a type file reading
    // 0 excludes it, while a missing type file keeps it.
    if (!fs::exists(entry.path() / "device", ec)) continue;
    std::ifstream type(entry.path() / "type");
    std::string value;
    if (type && std::getline(type, value) && value == "0") continue;
    expected.insert("/dev/" + entry.path().filename().string());
  }
  const auto source = MakeSysfsDeviceSource("/sys", "/dev", false);
  std::set<std::string> listed;
  for (const SerialDevice& d : source->Enumerate()) {
    listed.insert(d.devNode);
    // rfind from position 0 only checks for the prefix.
    EXPECT_EQ(d.devNode.rfind("/dev/tty", 0), 0u) << d.devNode;
    EXPECT_FALSE(d.devPath.empty());
  }
  EXPECT_EQ(listed, expected);
  // tty1 and ptmx are checked by name, even on a machine that has neither.
  EXPECT_EQ(listed.count("/dev/tty1"), 0u);
  EXPECT_EQ(listed.count("/dev/ptmx"), 0u);
}

}  // namespace
}  // namespace trainradio::ports
