#pragma once
// The USB serial adapters technicians use, with the kernel module that drives
// each, and the adapters of that kind that are plugged in but have no driver.

#include <optional>
#include <string>
#include <vector>

namespace trainradio::ports {

struct KnownAdapter {
  const char* vendorId;  // lower-case hex, as /sys spells it
  const char* modelId;
  const char* chip;      // "CH340"
  const char* module;    // "ch341"
};

const std::vector<KnownAdapter>& KnownAdapters();
std::optional<KnownAdapter> FindKnownAdapter(const std::string& vendorId, const std::string& modelId);

struct UnboundAdapter {
  KnownAdapter adapter;
  std::string socket;  // the USB port it sits in ("1-2")
};

// Known adapters under `sysRoot`/bus/usb/devices none of whose interfaces has
// a driver bound (so no serial device was made for them).
std::vector<UnboundAdapter> UnboundAdapters(const std::string& sysRoot = "/sys");

}  // namespace trainradio::ports
