#pragma once
// One serial device as the system describes it: the properties udev keeps for
// it (as `udevadm info --query=property` prints them), and the values read from
// them. The fallback without udev fills the same keys from /sys, so both, and
// the recorded properties the tests feed, go through one reading.

#include <map>
#include <string>
#include <vector>

namespace trainradio::ports {

using DeviceProperties = std::map<std::string, std::string>;

struct SerialDevice {
  std::string devNode;               // "/dev/ttyUSB0"
  std::string devPath;               // the kernel's path under /sys
  std::string driver;                // "ch341", "ftdi_sio", "serial8250"; "" when none is bound
  std::vector<std::string> byId;     // /dev/serial/by-id/... names
  std::vector<std::string> byPath;   // /dev/serial/by-path/... names
  bool usb = false;
  std::string vendorId, modelId;     // "1a86", "7523"
  std::string vendorName, modelName; // from the USB id database, else the device's own strings
  std::string serial;                // the USB serial number; "" when the adapter has none
  std::string interfaceNumber;       // "00" for the first port of an adapter
  std::string socket;                // where it sits: the udev path ("pci-0000:00:14.0-usb-0:2:1.0")
  bool modemManagerIgnores = false;  // ID_MM_DEVICE_IGNORE=1

  // "CH340 serial converter" or "1a86:7523", "" for a port without USB ids.
  std::string ModelText() const;
  // The most stable name that opens it: by-id when its adapter has a serial
  // number, else by-path, else the device node.
  std::string StableName() const;
  // All names that open it: the node, then by-id and by-path names.
  std::vector<std::string> Names() const;
  bool Answers(const std::string& name) const;
};

// Whether `properties` describe a serial device a radio can hang on: a tty with
// a device node that belongs to hardware (not a virtual console, not a pty).
bool IsSerialDevice(const DeviceProperties& properties);
SerialDevice DeviceFromProperties(const DeviceProperties& properties);

}  // namespace trainradio::ports
