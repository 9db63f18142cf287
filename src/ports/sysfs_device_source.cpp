// Serial devices from /sys where no udev daemon keeps a database: the same
// property keys udev would give, read from the device's own attributes.

#include <libudev.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>
#include <system_error>

#include "ports/device_source.h"

namespace trainradio::ports {
namespace {

namespace fs = std::filesystem;

// Only the first line is read. A missing or unreadable attribute leaves the value empty, because
// the failed stream never fills it. Trailing spaces are stripped so that padded attributes compare
// exactly, as the type "0" test does.
std::string ReadAttribute(const fs::path& path) {
  std::ifstream in(path);
  std::string value;
  std::getline(in, value);
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
  return value;
}

// Returns the last component of the link target, so a driver link ending in ".../drivers/ch341"
// gives "ch341". A path that is not a readable link gives an empty string.
std::string LinkName(const fs::path& link) {
  std::error_code ec;
  const fs::path target = fs::read_symlink(link, ec);
  return ec ? std::string() : target.filename().string();
}

// The nearest directory at or above `start` (within `sysRoot`) that holds `file`.
fs::path AncestorWith(fs::path start, const fs::path& sysRoot, const char* file) {
  std::error_code ec;
  // Walks upward only while the path is longer than sysRoot, so sysRoot itself is never tested and
  // the walk stops there. Both paths must use the same spelling, which is why PropertiesOf
  // canonicalises both. An empty path means no level held the file.
  for (; start.string().size() > sysRoot.string().size(); start = start.parent_path()) {
    if (fs::exists(start / file, ec)) return start;
  }
  return {};
}

// The driver that serves the port: the nearest bound one above it, past the
// kernel's generic serial "port" and "ctrl" layers.
std::string DriverOf(fs::path device, const fs::path& sysRoot) {
  std::error_code ec;
  // A level whose "driver" link cannot be read is skipped. A target containing "/serial-base/"
  // belongs to the kernel's generic port and ctrl layers and is also passed over. If no level
  // qualifies, the result is empty.
  for (; device.string().size() > sysRoot.string().size(); device = device.parent_path()) {
    const fs::path target = fs::read_symlink(device / "driver", ec);
    if (!ec && target.string().find("/serial-base/") == std::string::npos) return target.filename().string();
  }
  return {};
}

// known_ keeps the last properties read for each tty name. A remove event arrives after /sys has
// dropped the device, and known_ lets it still be turned into a full SerialDevice.
class SysfsDeviceSource final : public DeviceSource {
 public:
  SysfsDeviceSource(std::string sysRoot, std::string devRoot, bool listen)
      : sysRoot_(std::move(sysRoot)), devRoot_(std::move(devRoot)) {
    // When listen is false, monitor_ stays null, so WatchFd returns -1 and TakeEvents returns
    // nothing.
    if (!listen) return;
    udev_ = udev_new();
    // The monitor listens on the "kernel" netlink group because this source is for systems with no
    // udev daemon to send processed events.
    if (udev_ != nullptr) monitor_ = udev_monitor_new_from_netlink(udev_, "kernel");
    if (monitor_ != nullptr && (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "tty", nullptr) < 0 ||
                                udev_monitor_enable_receiving(monitor_) < 0)) {
      // The libudev unref call returns null, so a failed filter or a failed enable leaves monitor_
      // null and the source behaves as if it were not listening.
      monitor_ = udev_monitor_unref(monitor_);
    }
  }
  ~SysfsDeviceSource() override {
    if (monitor_ != nullptr) udev_monitor_unref(monitor_);
    if (udev_ != nullptr) udev_unref(udev_);
  }

  // A missing class/tty directory yields no entries. Each PropertiesOf call also refreshes known_.
  // The result is sorted by node text, so "/dev/ttyACM0" comes before "/dev/ttyS0", which comes
  // before "/dev/ttyUSB0".
  std::vector<SerialDevice> Enumerate() override {
    std::vector<SerialDevice> devices;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(sysRoot_) / "class/tty", ec)) {
      const DeviceProperties p = PropertiesOf(entry.path().filename().string());
      if (IsSerialDevice(p)) devices.push_back(DeviceFromProperties(p));
    }
    std::sort(devices.begin(), devices.end(),
              [](const SerialDevice& a, const SerialDevice& b) { return a.devNode < b.devNode; });
    return devices;
  }

  int WatchFd() const override { return monitor_ != nullptr ? udev_monitor_get_fd(monitor_) : -1; }

  std::vector<DeviceEvent> TakeEvents() override {
    std::vector<DeviceEvent> events;
    if (monitor_ == nullptr) return events;
    // The loop drains every queued device until the monitor returns null. Each device is released
    // at once, because only its action and its name are used; the properties come from /sys.
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
      const std::string action = udev_device_get_action(device) ? udev_device_get_action(device) : "";
      const char* sysName = udev_device_get_sysname(device);
      const std::string name = sysName ? sysName : "";
      udev_device_unref(device);
      DeviceEvent event;
      if (action == "remove") {
        // For a name not in known_, operator[] yields an empty map, so no event is made for it.
        DeviceProperties p = known_[name];
        if (p.empty()) continue;
        event.action = DeviceEvent::Action::kRemove;
        event.device = DeviceFromProperties(p);
        known_.erase(name);
      } else {
        const DeviceProperties p = PropertiesOf(name);
        if (!IsSerialDevice(p)) continue;
        // Every action other than "add" and "remove" is reported as a change, after /sys is
        // reread.
        event.action = action == "add" ? DeviceEvent::Action::kAdd : DeviceEvent::Action::kChange;
        event.device = DeviceFromProperties(p);
      }
      events.push_back(std::move(event));
    }
    return events;
  }

  std::string Describe() const override { return sysRoot_ + "/class/tty"; }

 private:
  DeviceProperties PropertiesOf(const std::string& name) {
    DeviceProperties p;
    std::error_code ec;
    const fs::path classEntry = fs::path(sysRoot_) / "class/tty" / name;
    // An entry returned empty here is never stored in known_.
    if (!fs::exists(classEntry / "device", ec)) return p;  // a virtual console or a pty
    const fs::path real = fs::canonical(classEntry, ec);
    if (ec) return p;
    // A built-in port whose UART the kernel did not find cannot carry a radio.
    if (ReadAttribute(classEntry / "type") == "0") return p;
    p["SUBSYSTEM"] = "tty";
    p["DEVNAME"] = devRoot_ + "/" + name;
    // The sysRoot prefix is cut off to get udev's form: with sysRoot "/sys",
    // "/sys/devices/pnp0/00:04/tty/ttyS0" becomes "/devices/pnp0/00:04/tty/ttyS0".
    p["DEVPATH"] = real.string().substr(fs::path(sysRoot_).string().size());
    const fs::path device = fs::canonical(classEntry / "device", ec);
    // sysRoot is canonicalised so that the length-based walks compare it against the canonical
    // device path on equal terms.
    const fs::path sysRoot = fs::canonical(sysRoot_, ec);
    p["DRIVER"] = DriverOf(device, sysRoot);
    // The nearest ancestor holding bInterfaceNumber is the USB interface; the nearest holding
    // idVendor, checked below, is the USB device itself. A port with neither gets no USB keys.
    if (const fs::path interface = AncestorWith(device, sysRoot, "bInterfaceNumber"); !interface.empty()) {
      p["ID_USB_DRIVER"] = LinkName(interface / "driver");
      p["ID_USB_INTERFACE_NUM"] = ReadAttribute(interface / "bInterfaceNumber");
    }
    if (const fs::path usb = AncestorWith(device, sysRoot, "idVendor"); !usb.empty()) {
      p["ID_BUS"] = "usb";
      p["ID_VENDOR_ID"] = ReadAttribute(usb / "idVendor");
      p["ID_MODEL_ID"] = ReadAttribute(usb / "idProduct");
      p["ID_VENDOR"] = ReadAttribute(usb / "manufacturer");
      p["ID_MODEL"] = ReadAttribute(usb / "product");
      p["ID_SERIAL_SHORT"] = ReadAttribute(usb / "serial");
      // Gives "usb-" plus the device directory name, such as "usb-1-2".
      p["ID_PATH"] = "usb-" + usb.filename().string();
    }
    // The result is a space-separated list, the same form udev uses for DEVLINKS.
    p["DEVLINKS"] = LinksTo(p["DEVNAME"]);
    known_[name] = p;
    return p;
  }

  // The names udev's rules made under /dev/serial, when they are there.
  std::string LinksTo(const std::string& node) const {
    std::string links;
    std::error_code ec;
    const fs::path target = fs::canonical(node, ec);
    if (ec) return links;
    for (const char* folder : {"serial/by-id", "serial/by-path"}) {
      for (const auto& entry : fs::directory_iterator(fs::path(devRoot_) / folder, ec)) {
        std::error_code ec2;
        if (fs::canonical(entry.path(), ec2) == target && !ec2) {
          links += (links.empty() ? "" : " ") + entry.path().string();
        }
      }
    }
    return links;
  }

  std::string sysRoot_;
  std::string devRoot_;
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  std::map<std::string, DeviceProperties> known_;
};

}  // namespace

std::unique_ptr<DeviceSource> MakeSysfsDeviceSource(const std::string& sysRoot, const std::string& devRoot,
                                                    bool listen) {
  return std::make_unique<SysfsDeviceSource>(sysRoot, devRoot, listen);
}

}  // namespace trainradio::ports
