// Serial devices from udev's database, plug and pull from its monitor.

#include <libudev.h>
#include <unistd.h>

#include <algorithm>

#include "ports/device_source.h"

namespace trainradio::ports {
namespace {

// Every udev property is copied, and a null value is stored as an empty string. The parents
// returned by libudev belong to the child device and are not released here.
DeviceProperties PropertiesOf(udev_device* device) {
  DeviceProperties p;
  udev_list_entry* entry = udev_device_get_properties_list_entry(device);
  for (; entry != nullptr; entry = udev_list_entry_get_next(entry)) {
    const char* value = udev_list_entry_get_value(entry);
    p[udev_list_entry_get_name(entry)] = value != nullptr ? value : "";
  }
  // The bound driver is the parent's, which udev keeps apart from the tty.
  for (udev_device* parent = udev_device_get_parent(device); parent != nullptr;
       parent = udev_device_get_parent(parent)) {
    if (const char* driver = udev_device_get_driver(parent); driver != nullptr) {
      p["DRIVER"] = driver;
      break;
    }
  }
  // A built-in port whose UART the kernel did not find cannot carry a radio.
  if (const char* type = udev_device_get_sysattr_value(device, "type"); type != nullptr && std::string(type) == "0") {
    // Removing DEVNAME leaves the device without a node, which IsSerialDevice requires.
    p.erase("DEVNAME");
  }
  return p;
}

class UdevDeviceSource final : public DeviceSource {
 public:
  // The source takes ownership of context and releases it in the destructor. The "udev" netlink
  // group delivers events after udev's rules have run, so they carry the names and models those
  // rules add.
  explicit UdevDeviceSource(udev* context) : udev_(context) {
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_ != nullptr && (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "tty", nullptr) < 0 ||
                                udev_monitor_enable_receiving(monitor_) < 0)) {
      // If the filter or the enable fails, monitor_ ends up null; WatchFd then returns -1 and
      // TakeEvents returns nothing.
      monitor_ = udev_monitor_unref(monitor_);
    }
  }
  ~UdevDeviceSource() override {
    if (monitor_ != nullptr) udev_monitor_unref(monitor_);
    udev_unref(udev_);
  }

  std::vector<SerialDevice> Enumerate() override {
    std::vector<SerialDevice> devices;
    udev_enumerate* enumerate = udev_enumerate_new(udev_);
    if (enumerate == nullptr) return devices;
    udev_enumerate_add_match_subsystem(enumerate, "tty");
    udev_enumerate_scan_devices(enumerate);
    for (udev_list_entry* e = udev_enumerate_get_list_entry(enumerate); e != nullptr; e = udev_list_entry_get_next(e)) {
      // An entry whose device cannot be created is skipped. The device is released right after its
      // properties are copied, since the map holds its own strings.
      udev_device* device = udev_device_new_from_syspath(udev_, udev_list_entry_get_name(e));
      if (device == nullptr) continue;
      const DeviceProperties p = PropertiesOf(device);
      udev_device_unref(device);
      if (IsSerialDevice(p)) devices.push_back(DeviceFromProperties(p));
    }
    udev_enumerate_unref(enumerate);
    std::sort(devices.begin(), devices.end(),
              [](const SerialDevice& a, const SerialDevice& b) { return a.devNode < b.devNode; });
    return devices;
  }

  int WatchFd() const override { return monitor_ != nullptr ? udev_monitor_get_fd(monitor_) : -1; }

  std::vector<DeviceEvent> TakeEvents() override {
    std::vector<DeviceEvent> events;
    if (monitor_ == nullptr) return events;
    // A remove event still carries udev's properties for the device, so this source needs no
    // cache. Every action other than "add" and "remove" is reported as a change.
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
      const char* actionText = udev_device_get_action(device);
      const std::string action = actionText != nullptr ? actionText : "";
      DeviceProperties p = PropertiesOf(device);
      udev_device_unref(device);
      if (!IsSerialDevice(p)) continue;
      DeviceEvent event;
      event.action = action == "add"      ? DeviceEvent::Action::kAdd
                     : action == "remove" ? DeviceEvent::Action::kRemove
                                          : DeviceEvent::Action::kChange;
      event.device = DeviceFromProperties(p);
      events.push_back(std::move(event));
    }
    return events;
  }

  std::string Describe() const override { return "udev"; }

 private:
  udev* udev_;
  udev_monitor* monitor_ = nullptr;
};

}  // namespace

// A null return tells the caller that udev is unavailable, so it can fall back.
std::unique_ptr<DeviceSource> MakeUdevDeviceSource() {
  udev* context = udev_new();
  if (context == nullptr) return nullptr;
  return std::make_unique<UdevDeviceSource>(context);
}

std::unique_ptr<DeviceSource> MakeSystemDeviceSource() {
  // Without its daemon udev's database is empty: the names and models would
  // all be missing, where /sys still has them.
  if (::access("/run/udev/control", F_OK) == 0) {
    if (auto source = MakeUdevDeviceSource()) return source;
  }
  return MakeSysfsDeviceSource();
}

}  // namespace trainradio::ports
