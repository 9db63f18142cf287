#pragma once
// Port numbers 1..1024 (COM1..COM1024 to the user) and the device each one opens.
//
// Default: port n opens /dev/ttyUSB(n-1), so COM1 is /dev/ttyUSB0 and COM4 is
// /dev/ttyUSB3: technicians connect radios through USB serial adapters, which
// Linux numbers from 0 in the order they are plugged in.
//
// An override, taken from the user settings, maps one number to any absolute
// path instead (a built-in /dev/ttyS0, a stable /dev/serial/by-id/... name, a
// simulator's pseudo-terminal).

#include <cstdint>
#include <map>
#include <string>

namespace trainradio {

class PortMapping {
 public:
  static constexpr std::uint32_t kFirstPort = 1;
  static constexpr std::uint32_t kLastPort = 1024;

  // Maps `port` to `path`. False, and nothing changes, when the port is out of
  // range or the path is not absolute.
  bool SetOverride(std::uint32_t port, const std::string& path);
  void ClearOverrides();
  // The override for `port`, else the default; "" when out of range.
  std::string DevicePath(std::uint32_t port) const;
  // The default path of `port`; "" when out of range.
  static std::string DefaultDevicePath(std::uint32_t port);

 private:
  std::map<std::uint32_t, std::string> overrides_;
};

}  // namespace trainradio
