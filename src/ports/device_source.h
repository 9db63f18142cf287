#pragma once
// Where the list of serial devices comes from, and how a plug or pull is
// heard of: udev's database and monitor where a udev daemon runs, /sys and
// the kernel's own events where none does (a container), or recorded
// properties and events (tests, and anything that replays a machine).

#include <memory>
#include <string>
#include <vector>

#include "ports/serial_device.h"

namespace trainradio::ports {

struct DeviceEvent {
  enum class Action { kAdd, kRemove, kChange };
  Action action = Action::kChange;
  SerialDevice device;  // after a remove: what was known of it (at least its node)
};

class DeviceSource {
 public:
  virtual ~DeviceSource() = default;
  // The serial devices present now, ordered by device node.
  virtual std::vector<SerialDevice> Enumerate() = 0;
  // A descriptor that turns readable when a serial device was plugged, pulled
  // or changed; -1 when this source hears of none (then only Enumerate tells).
  virtual int WatchFd() const = 0;
  // The events that made WatchFd readable, oldest first; never blocks.
  virtual std::vector<DeviceEvent> TakeEvents() = 0;
  // "udev", "/sys/class/tty", ...: what the listing was read from.
  virtual std::string Describe() const = 0;
};

// udev where its daemon runs (/run/udev/control), else /sys.
std::unique_ptr<DeviceSource> MakeSystemDeviceSource();

// Devices read from /sys/class/tty, with by-id and by-path names from
// /dev/serial where it exists; plug and pull from the kernel's uevents when
// they can be heard.
std::unique_ptr<DeviceSource> MakeSysfsDeviceSource(const std::string& sysRoot = "/sys",
                                                     const std::string& devRoot = "/dev",
                                                     bool listen = true);
// udev's database and its monitor; nullptr when libudev cannot be used.
std::unique_ptr<DeviceSource> MakeUdevDeviceSource();

// Fed by hand: properties as udev recorded them, and plug, pull and re-plug
// events. Its WatchFd is an eventfd that each event makes readable.
class RecordedDeviceSource final : public DeviceSource {
 public:
  RecordedDeviceSource();
  ~RecordedDeviceSource() override;
  RecordedDeviceSource(const RecordedDeviceSource&) = delete;
  RecordedDeviceSource& operator=(const RecordedDeviceSource&) = delete;

  // Present from the start, with no event.
  void Add(const DeviceProperties& properties);
  // Events, as udev's monitor would report them. Properties that are no
  // serial device (a virtual console) are ignored, as the real sources do.
  void Plug(const DeviceProperties& properties);
  void Pull(const std::string& devNode);
  void Change(const DeviceProperties& properties);

  std::vector<SerialDevice> Enumerate() override;
  int WatchFd() const override { return eventFd_; }
  std::vector<DeviceEvent> TakeEvents() override;
  std::string Describe() const override { return "recorded"; }

 private:
  void Signal();

  std::vector<DeviceProperties> present_;
  std::vector<DeviceEvent> events_;
  int eventFd_ = -1;
};

// Parses `udevadm info --query=property` output (KEY=value lines); the "E: "
// lines of plain `udevadm info` are taken too, its other lines ignored.
DeviceProperties ParseProperties(const std::string& text);

}  // namespace trainradio::ports
