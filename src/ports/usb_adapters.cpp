/*
 * Keeps a fixed table of USB serial adapter ids, each with its chip name and kernel module, looks
 * entries up by vendor and product id, and scans the USB devices directory for adapters from the
 * table that have no driver bound on any interface. The table is built once, on the first call to
 * KnownAdapters. Lookup is an exact string match, so ids must be spelled exactly as the table has
 * them, in lower-case four-digit hex as /sys gives them.
 */
#include "ports/usb_adapters.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace trainradio::ports {
namespace {

namespace fs = std::filesystem;

// A missing file gives an empty string. Interface directories and root hubs listed under
// bus/usb/devices have no idVendor of a listed adapter, so they match no entry and are skipped.
std::string ReadLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

const std::vector<KnownAdapter>& KnownAdapters() {
  static const std::vector<KnownAdapter> adapters = {
      {"1a86", "7523", "CH340", "ch341"},    {"1a86", "7522", "CH340K", "ch341"},
      {"1a86", "5523", "CH341", "ch341"},    {"10c4", "ea60", "CP210x", "cp210x"},
      {"10c4", "ea70", "CP2105", "cp210x"},  {"10c4", "ea71", "CP2108", "cp210x"},
      {"0403", "6001", "FT232R", "ftdi_sio"}, {"0403", "6010", "FT2232", "ftdi_sio"},
      {"0403", "6011", "FT4232", "ftdi_sio"}, {"0403", "6014", "FT232H", "ftdi_sio"},
      {"0403", "6015", "FT-X", "ftdi_sio"},  {"067b", "2303", "PL2303", "pl2303"},
      {"067b", "23a3", "PL2303GC", "pl2303"}, {"067b", "23b3", "PL2303GB", "pl2303"},
      {"067b", "23c3", "PL2303GT", "pl2303"}, {"067b", "23d3", "PL2303GL", "pl2303"},
      {"067b", "23e3", "PL2303GE", "pl2303"}, {"067b", "23f3", "PL2303GS", "pl2303"},
  };
  return adapters;
}

// A linear scan that returns a copy of the first entry whose vendor and model ids both match
// exactly.
std::optional<KnownAdapter> FindKnownAdapter(const std::string& vendorId, const std::string& modelId) {
  for (const KnownAdapter& a : KnownAdapters()) {
    if (vendorId == a.vendorId && modelId == a.modelId) return a;
  }
  return std::nullopt;
}

std::vector<UnboundAdapter> UnboundAdapters(const std::string& sysRoot) {
  std::vector<UnboundAdapter> found;
  std::error_code ec;
  const fs::path devices = fs::path(sysRoot) / "bus/usb/devices";
  for (const auto& entry : fs::directory_iterator(devices, ec)) {
    const fs::path device = entry.path();
    const auto known = FindKnownAdapter(ReadLine(device / "idVendor"), ReadLine(device / "idProduct"));
    if (!known) continue;
    const std::string name = device.filename().string();
    bool bound = false;
    // Any one interface with a driver link marks the whole adapter as bound. A device named "1-2"
    // has interface directories such as "1-2:1.0"; the rfind at position 0 is a starts-with test
    // on "1-2:".
    for (const auto& sub : fs::directory_iterator(device, ec)) {
      const std::string child = sub.path().filename().string();
      // Interfaces are named "<device>:<configuration>.<interface>".
      if (child.rfind(name + ":", 0) == 0 && fs::exists(sub.path() / "driver", ec)) bound = true;
    }
    if (!bound) found.push_back({*known, name});
  }
  // The sort is by socket text, not by number, so "1-10" comes before "1-2".
  std::sort(found.begin(), found.end(), [](const UnboundAdapter& a, const UnboundAdapter& b) { return a.socket < b.socket; });
  return found;
}

}  // namespace trainradio::ports
