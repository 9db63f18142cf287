#pragma once
// What the process table says about serial devices: who holds one open, and
// whether a modem manager runs that probes new adapters. Read from /proc; a
// process of another user whose descriptors cannot be read is counted, not guessed.

#include <map>
#include <string>
#include <vector>

namespace trainradio::ports {

struct ProcessRef {
  int pid = 0;
  std::string name;  // its comm ("minicom")
  bool operator==(const ProcessRef&) const = default;
};

struct HolderScan {
  // Device (as asked) to the processes that hold it open, by PID.
  std::map<std::string, std::vector<ProcessRef>> holders;
  // For a pseudo-terminal: the processes at its other end (holding its
  // master), which are the line itself, not a program in the way; they are
  // not among the holders.
  std::map<std::string, std::vector<ProcessRef>> peers;
  int unreadable = 0;  // processes whose open files could not be looked at
};

// Who holds each of `devices` open. Devices are compared by the file they
// name, so a /dev/serial/by-id name finds the holder of its /dev/ttyUSB node.
HolderScan ProcessesHolding(const std::vector<std::string>& devices, const std::string& procRoot = "/proc");

// The processes whose name is `name`, by PID.
std::vector<ProcessRef> ProcessesNamed(const std::string& name, const std::string& procRoot = "/proc");

inline constexpr const char* kModemManagerName = "ModemManager";

}  // namespace trainradio::ports
