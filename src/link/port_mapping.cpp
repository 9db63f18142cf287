/*
 * Keeps per-port path overrides in a map and falls back to a computed /dev/ttyUSB name; every
 * lookup turns a port outside 1..1024 into an empty string.
 */
#include "link/port_mapping.h"

namespace trainradio {
namespace {

bool InRange(std::uint32_t port) {
  return port >= PortMapping::kFirstPort && port <= PortMapping::kLastPort;
}

}  // namespace

bool PortMapping::SetOverride(std::uint32_t port, const std::string& path) {
  // An embedded NUL would silently open a different, shorter path.
  if (!InRange(port) || path.empty() || path.front() != '/' ||
      path.find('\0') != std::string::npos) {
    return false;
  }
  overrides_[port] = path;
  return true;
}

void PortMapping::ClearOverrides() { overrides_.clear(); }

std::string PortMapping::DevicePath(std::uint32_t port) const {
  if (!InRange(port)) return {};
  const auto it = overrides_.find(port);
  return it != overrides_.end() ? it->second : DefaultDevicePath(port);
}

std::string PortMapping::DefaultDevicePath(std::uint32_t port) {
  if (!InRange(port)) return {};
  // Device numbering starts at zero, so port 1 gives /dev/ttyUSB0 and port 1024 gives
  // /dev/ttyUSB1023.
  return "/dev/ttyUSB" + std::to_string(port - 1);
}

}  // namespace trainradio
