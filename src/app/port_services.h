#pragma once
// What the port dialog and the main window use of the serial devices beyond
// the link: the listing with its plug and pull events, the COM mapping in the
// user settings, and the doctor. Each part may be missing (a test, a host
// without udev); the windows then do without it.

#include <cstdint>
#include <functional>
#include <string>

#include "ports/device_source.h"

namespace trainradio {

struct PortServices {
  ports::DeviceSource* devices = nullptr;
  // Makes COM`port` open `path` from now on (the settings and the link);
  // "" when done, else the reason it was refused.
  std::function<std::string(std::uint32_t port, const std::string& path)> remap;
  // The doctor's findings on COM`port`, which opens `path`, as text. Called
  // on a worker thread: it asks the radio and may take seconds.
  std::function<std::string(std::uint32_t port, const std::string& path)> diagnose;
};

}  // namespace trainradio
