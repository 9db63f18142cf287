/*
 * Turns a udev property map into a SerialDevice and answers questions about it. IsSerialDevice
 * filters the maps. DeviceFromProperties picks names, links and adapter details, falling back from
 * one property to the next. The member functions choose display text and list the names a device
 * is known by.
 */
#include "ports/serial_device.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace trainradio::ports {
namespace {

// An absent key reads as an empty string, which the fallbacks below rely on.
std::string Get(const DeviceProperties& p, const char* key) {
  const auto it = p.find(key);
  return it == p.end() ? std::string() : it->second;
}

// udev escapes unsafe bytes of the device's own strings as \x20 and the like.
std::string Unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto hex = [&](std::size_t at) { return std::isxdigit(static_cast<unsigned char>(text[at])) != 0; };
    // Only a complete four-character sequence is decoded, so "Foo\x20Bar" gives "Foo Bar", while a
    // lone backslash or a short "\x2" at the end stays as it is.
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && hex(i + 2) && hex(i + 3)) {
      out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string SerialDevice::ModelText() const {
  if (!modelName.empty()) return modelName;
  if (!vendorId.empty() || !modelId.empty()) return vendorId + ":" + modelId;
  return {};
}

std::string SerialDevice::StableName() const {
  // A by-id name is preferred only when there is a serial, since two serial-less adapters of one
  // model get the same by-id name.
  if (!serial.empty() && !byId.empty()) return byId.front();
  if (!byPath.empty()) return byPath.front();
  return devNode;
}

std::vector<std::string> SerialDevice::Names() const {
  std::vector<std::string> names{devNode};
  names.insert(names.end(), byId.begin(), byId.end());
  names.insert(names.end(), byPath.begin(), byPath.end());
  return names;
}

bool SerialDevice::Answers(const std::string& name) const {
  const std::vector<std::string> names = Names();
  // An empty name never matches, even if one of the stored names is empty.
  return !name.empty() && std::find(names.begin(), names.end(), name) != names.end();
}

bool IsSerialDevice(const DeviceProperties& p) {
  const std::string devName = Get(p, "DEVNAME");
  const std::string devPath = Get(p, "DEVPATH");
  // Requires a tty with an absolute node and a sysfs path outside /devices/virtual/, which leaves
  // out virtual ttys such as consoles.
  return Get(p, "SUBSYSTEM") == "tty" && StartsWith(devName, "/") && !devPath.empty() &&
         !StartsWith(devPath, "/devices/virtual/");
}

SerialDevice DeviceFromProperties(const DeviceProperties& p) {
  SerialDevice d;
  d.devNode = Get(p, "DEVNAME");
  d.devPath = Get(p, "DEVPATH");
  std::istringstream links(Get(p, "DEVLINKS"));
  // DEVLINKS is a space-separated list; each link goes into byId or byPath according to its
  // folder.
  for (std::string link; links >> link;) {
    if (link.find("/serial/by-id/") != std::string::npos) d.byId.push_back(link);
    if (link.find("/serial/by-path/") != std::string::npos) d.byPath.push_back(link);
  }
  d.usb = Get(p, "ID_BUS") == "usb" || !Get(p, "ID_USB_DRIVER").empty();
  d.driver = Get(p, "ID_USB_DRIVER");
  if (d.driver.empty()) d.driver = Get(p, "DRIVER");
  d.vendorId = Get(p, "ID_VENDOR_ID");
  d.modelId = Get(p, "ID_MODEL_ID");
  d.vendorName = Get(p, "ID_VENDOR_FROM_DATABASE");
  // Names fall back from the hardware database to the decoded _ENC value and then to the raw
  // property.
  if (d.vendorName.empty()) d.vendorName = Unescaped(Get(p, "ID_VENDOR_ENC"));
  if (d.vendorName.empty()) d.vendorName = Get(p, "ID_VENDOR");
  d.modelName = Get(p, "ID_MODEL_FROM_DATABASE");
  if (d.modelName.empty()) d.modelName = Unescaped(Get(p, "ID_MODEL_ENC"));
  if (d.modelName.empty()) d.modelName = Get(p, "ID_MODEL");
  d.serial = Get(p, "ID_SERIAL_SHORT");
  d.interfaceNumber = Get(p, "ID_USB_INTERFACE_NUM");
  d.socket = Get(p, "ID_PATH");
  d.modemManagerIgnores = Get(p, "ID_MM_DEVICE_IGNORE") == "1";
  return d;
}

}  // namespace trainradio::ports
