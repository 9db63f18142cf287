/*
 * Implements the hand-fed device source. Add, Plug, Change and Pull edit the list of present
 * property sets and queue events, and each event increments a non-blocking eventfd. TakeEvents
 * drains that eventfd together with the queue. Enumerate converts the present sets into devices
 * sorted by node, and ParseProperties turns udevadm text into property sets.
 */
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <utility>

#include "ports/device_source.h"

namespace trainradio::ports {

RecordedDeviceSource::RecordedDeviceSource() : eventFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

RecordedDeviceSource::~RecordedDeviceSource() {
  if (eventFd_ >= 0) ::close(eventFd_);
}

void RecordedDeviceSource::Add(const DeviceProperties& properties) {
  if (!IsSerialDevice(properties)) return;
  const std::string node = properties.at("DEVNAME");
  // Replacing any entry with the same DEVNAME keeps a re-plug or change from listing a node twice;
  // IsSerialDevice has already guaranteed that DEVNAME exists, so at() finds it.
  std::erase_if(present_, [&](const DeviceProperties& p) { return p.at("DEVNAME") == node; });
  present_.push_back(properties);
}

void RecordedDeviceSource::Plug(const DeviceProperties& properties) {
  if (!IsSerialDevice(properties)) return;
  Add(properties);
  events_.push_back({DeviceEvent::Action::kAdd, DeviceFromProperties(properties)});
  Signal();
}

void RecordedDeviceSource::Change(const DeviceProperties& properties) {
  if (!IsSerialDevice(properties)) return;
  Add(properties);
  events_.push_back({DeviceEvent::Action::kChange, DeviceFromProperties(properties)});
  Signal();
}

void RecordedDeviceSource::Pull(const std::string& devNode) {
  const auto it = std::find_if(present_.begin(), present_.end(),
                               [&](const DeviceProperties& p) { return p.at("DEVNAME") == devNode; });
  // Pulling an unknown node queues nothing; the event is built from the stored properties before
  // they are erased.
  if (it == present_.end()) return;
  events_.push_back({DeviceEvent::Action::kRemove, DeviceFromProperties(*it)});
  present_.erase(it);
  Signal();
}

std::vector<SerialDevice> RecordedDeviceSource::Enumerate() {
  std::vector<SerialDevice> devices;
  for (const DeviceProperties& p : present_) devices.push_back(DeviceFromProperties(p));
  std::sort(devices.begin(), devices.end(),
            [](const SerialDevice& a, const SerialDevice& b) { return a.devNode < b.devNode; });
  return devices;
}

std::vector<DeviceEvent> RecordedDeviceSource::TakeEvents() {
  std::uint64_t count = 0;
  // Reading resets the eventfd counter to zero, so WatchFd stays quiet until the next Signal,
  // however many events were taken.
  if (eventFd_ >= 0) (void)!::read(eventFd_, &count, sizeof count);
  return std::exchange(events_, {});
}

void RecordedDeviceSource::Signal() {
  const std::uint64_t one = 1;
  if (eventFd_ >= 0) (void)!::write(eventFd_, &one, sizeof one);
}

DeviceProperties ParseProperties(const std::string& text) {
  DeviceProperties properties;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("E: ", 0) == 0) line = line.substr(3);
    const auto equals = line.find('=');
    // Lines without '=' or with an empty key are skipped; the value is everything after the first
    // '=', and a repeated key keeps its last value.
    if (equals == std::string::npos || equals == 0) continue;
    properties[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return properties;
}

}  // namespace trainradio::ports
