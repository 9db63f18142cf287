#pragma once
// Why a radio does not answer on a port: the checks a technician would make,
// in the order that matters (device present, driver bound, permission, busy,
// modem manager), then the identity probe. Each finding says what was found
// and, where a command fixes it, that exact command.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "doctor/identity_probe.h"
#include "ports/device_source.h"

namespace trainradio::doctor {

enum class Level { kOk, kInfo, kWarning, kProblem };

struct Finding {
  std::string check;  // "present", "driver", "permission", "busy", "modem_manager", "identity"
  Level level = Level::kOk;
  std::string text;   // what was found, one or more sentences
  std::string fix;    // the command (or step) that fixes it; "" when nothing is to be done
};

struct PortReport {
  std::string port;  // as looked at: "COM1" or a device path
  std::string path;  // the device it opens
  std::vector<Finding> findings;
  std::optional<RadioIdentity> radio;

  bool HasProblem() const;
};

struct DoctorTarget {
  std::string label;              // "COM1", or the device path
  std::string path;               // the device it opens
  std::optional<std::uint32_t> com;
};

struct DoctorEnvironment {
  ports::DeviceSource* source = nullptr;  // the adapters present; none: not named
  std::string procRoot = "/proc";
  std::string sysRoot = "/sys";
  // Asks the radio; the real one by default (tests may put a recorded answer).
  std::function<ProbeResult(const std::string& path)> probe = [](const std::string& path) {
    return ProbeIdentity(path);
  };
  // A process of this program that holds the port is not "another program":
  // the window's own open port, which the probe then does not touch.
  int selfPid = 0;
};

// Runs the checks on one port. Never throws; a check that cannot be made says so.
PortReport Diagnose(const DoctorTarget& target, const DoctorEnvironment& env);
// Every target at once, one thread each; reports in the order of `targets`.
std::vector<PortReport> DiagnoseAll(const std::vector<DoctorTarget>& targets, const DoctorEnvironment& env);

// What a doctor without a named port looks at: every USB serial adapter
// present (named by the COM number that opens it, when one does) and every
// COM number the settings map to a path of their own; never a built-in port
// or a console that nothing maps.
std::vector<DoctorTarget> DefaultTargets(const std::vector<ports::SerialDevice>& devices,
                                         const std::vector<std::pair<std::uint32_t, std::string>>& mapping,
                                         const std::vector<std::uint32_t>& overridden);

// The report as lines a person reads: the port, then one line per finding
// ("[正常] …", "[问题] …") with its fix indented under it.
std::string ReportText(const PortReport& report);
const char* LevelWord(Level level);  // "正常", "提示", "注意", "问题"
const char* LevelKey(Level level);   // "ok", "info", "warning", "problem"

}  // namespace trainradio::doctor
