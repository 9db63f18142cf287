/*
 * Builds the port listing. BuildListing turns each enumerated device into an entry and attaches
 * every COM mapping to the entry whose device it opens, adding a bare entry when none matches. It
 * then runs one holder scan over the present nodes and fills in holders, access, modem-manager
 * probing and the last radio for each entry. SerialNumberWarnings and AdapterKey group USB ports
 * by physical adapter to find colliding by-id names.
 */
#include "ports/port_listing.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <system_error>

namespace trainradio::ports {
namespace {

namespace fs = std::filesystem;

// A path that cannot be resolved, such as a pulled adapter's link, is compared as it was given.
std::string Canonical(const std::string& path) {
  std::error_code ec;
  const fs::path real = fs::canonical(path, ec);
  return ec ? path : real.string();
}

bool Opens(const SerialDevice& device, const std::string& path) {
  return device.Answers(path) || Canonical(path) == Canonical(device.devNode);
}

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : "、") + item;
  return text;
}

}  // namespace

std::string AdapterKey(const SerialDevice& device) {
  if (!device.usb) return {};
  // Strips a trailing interface such as ":1.0", so "pci-0000:00:14.0-usb-0:2:1.0" becomes
  // "pci-0000:00:14.0-usb-0:2" and every interface of one adapter shares a key; without a socket
  // path the node itself stands for the adapter.
  static const std::regex interface(R"(:[0-9]+\.[0-9]+$)");
  const std::string socket = std::regex_replace(device.socket, interface, "");
  return socket.empty() ? device.devNode : socket;
}

std::vector<std::string> SerialNumberWarnings(const std::vector<SerialDevice>& devices) {
  std::map<std::string, std::map<std::string, std::string>> bySerial;  // ids+serial -> adapter -> node
  std::map<std::string, std::vector<std::string>> withoutSerial;       // ids -> nodes
  std::set<std::string> adaptersSeen;
  for (const SerialDevice& d : devices) {
    if (!d.usb) continue;
    const std::string ids = d.vendorId + ":" + d.modelId;
    const std::string adapter = AdapterKey(d);
    if (!d.serial.empty()) {
      // Keyed by adapter, so two interfaces of one adapter with the same serial count once; a
      // warning needs two different adapters.
      bySerial[ids + " " + d.serial].emplace(adapter, d.devNode);
    } else if (adaptersSeen.insert(adapter).second) {
      withoutSerial[ids].push_back(d.devNode);
    }
  }
  std::vector<std::string> warnings;
  for (const auto& [key, adapters] : bySerial) {
    if (adapters.size() < 2) continue;
    std::vector<std::string> nodes;
    for (const auto& [adapter, node] : adapters) nodes.push_back(node);
    // The text of the key after its first space is the serial number.
    warnings.push_back("适配器 " + Joined(nodes) + " 的 USB 序列号相同（" + key.substr(key.find(' ') + 1) +
                       "），/dev/serial/by-id 名称会冲突：请用 /dev/serial/by-path 名称（按所插的 USB 口）区分");
  }
  for (const auto& [ids, nodes] : withoutSerial) {
    warnings.push_back(nodes.size() > 1
                           ? "同型号（" + ids + "）的适配器 " + Joined(nodes) +
                                 " 都没有 USB 序列号，/dev/serial/by-id 名称会冲突：请用 /dev/serial/by-path 名称（按所插的 USB 口）区分"
                           : "适配器 " + nodes.front() + "（" + ids +
                                 "）没有 USB 序列号：同型号的第二个适配器会与它 by-id 名称相同，请用 /dev/serial/by-path 名称");
  }
  return warnings;
}

PortListing BuildListing(DeviceSource& source, const ListingInput& input) {
  PortListing listing;
  listing.source = source.Describe();
  listing.mapping = input.mapping;
  const std::vector<SerialDevice> devices = source.Enumerate();
  for (const SerialDevice& device : devices) {
    ListedPort port;
    port.device = device;
    listing.ports.push_back(std::move(port));
  }
  // A mapped path that is no listed device (a simulator's pseudo-terminal, a
  // pulled adapter's name) is listed after the devices.
  for (const auto& mapped : input.mapping) {
    // Named apart: clang 14 lets no lambda capture a structured binding.
    const auto& com = mapped.first;
    const auto& path = mapped.second;
    auto it = std::find_if(listing.ports.begin(), listing.ports.end(),
                           [&](const ListedPort& p) { return Opens(p.device, path); });
    if (it == listing.ports.end()) {
      ListedPort port;
      port.device.devNode = path;
      std::error_code ec;
      port.present = fs::exists(path, ec);
      const bool own = std::find(input.overridden.begin(), input.overridden.end(), com) != input.overridden.end();
      // A default mapping whose device is absent is dropped, while a mapping that the settings
      // made stays listed as not present.
      if (!port.present && !own) continue;
      listing.ports.push_back(std::move(port));
      // The iterator is taken again after push_back, because push_back may have moved the
      // elements.
      it = listing.ports.end() - 1;
    }
    it->comPorts.push_back(com);
  }
  std::vector<std::string> nodes;
  for (const ListedPort& p : listing.ports) {
    if (p.present) nodes.push_back(p.device.devNode);
  }
  // Absent paths are left out of the scan, and passing all nodes at once walks the process table a
  // single time.
  const HolderScan scan = ProcessesHolding(nodes, input.procRoot);
  listing.unreadableProcesses = scan.unreadable;
  listing.modemManager = ProcessesNamed(kModemManagerName, input.procRoot);
  for (ListedPort& p : listing.ports) {
    if (const auto held = scan.holders.find(p.device.devNode); held != scan.holders.end()) p.holders = held->second;
    p.access = CheckAccess(p.device.devNode);
    p.modemManagerProbes = !listing.modemManager.empty() && p.device.usb && !p.device.modemManagerIgnores;
    if (input.lastRadio) p.lastRadio = input.lastRadio(p.device.Names());
  }
  // Warnings come only from the enumerated devices, not from the mapped extras.
  listing.warnings = SerialNumberWarnings(devices);
  return listing;
}

}  // namespace trainradio::ports
