#pragma once
// Every serial device with what a technician needs to tell them apart and to
// know why one does not answer: names, driver, adapter, who holds it, whether
// this user may open it, whether a modem manager would probe it, the COM
// number mapped to it and the last radio seen on it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ports/access_check.h"
#include "ports/device_source.h"
#include "ports/process_scan.h"

namespace trainradio::ports {

struct LastRadio {
  std::string machineCode;  // 7 digits
  std::string time;         // as the records hold it (UTC)
};

struct ListedPort {
  SerialDevice device;
  bool present = true;                 // false for a mapped path that is not there
  std::vector<std::uint32_t> comPorts; // COM numbers that open it
  std::vector<ProcessRef> holders;
  AccessInfo access;
  bool modemManagerProbes = false;     // one runs, and nothing keeps it from this adapter
  std::optional<LastRadio> lastRadio;
};

struct PortListing {
  std::string source;                       // what the devices were read from
  // Devices by node, then mapped paths that are no listed device (a
  // pseudo-terminal, or a COM number's own path that is not there).
  std::vector<ListedPort> ports;
  std::vector<std::pair<std::uint32_t, std::string>> mapping;  // COM number and the path it opens
  std::vector<ProcessRef> modemManager;     // running modem managers
  int unreadableProcesses = 0;              // whose open files could not be looked at
  std::vector<std::string> warnings;        // adapters whose by-id names collide
};

struct ListingInput {
  std::vector<std::pair<std::uint32_t, std::string>> mapping;  // COM number and path
  // The COM numbers the settings map themselves; the others open their
  // default device and are listed only while it is there.
  std::vector<std::uint32_t> overridden;
  std::string procRoot = "/proc";
  // The last radio the records saw on one of these names; may be empty.
  std::function<std::optional<LastRadio>(const std::vector<std::string>& names)> lastRadio;
};

PortListing BuildListing(DeviceSource& source, const ListingInput& input);

// Sentences for USB adapters whose /dev/serial/by-id names cannot tell them
// apart: two adapters sharing a serial number, or adapters with none.
std::vector<std::string> SerialNumberWarnings(const std::vector<SerialDevice>& devices);

// The USB device a port belongs to, from its socket path without the
// interface ("pci-0000:00:14.0-usb-0:2"); "" for a port that is not USB.
std::string AdapterKey(const SerialDevice& device);

}  // namespace trainradio::ports
