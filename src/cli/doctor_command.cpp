/*
 * Carries out `doctor`: each --port word becomes a target (a whole number looked up among the COM
 * ports the settings map, or an absolute path taken as it stands), or, with no --port,
 * doctor::DefaultTargets picks from the enumerated devices, the mapping and the user's overrides.
 * All targets are diagnosed together and each report is printed as text or as one JSON line. A bad
 * word stops the command before anything is diagnosed, and the exit status is kExitRadio when
 * there is no target or any report has a problem.
 */
#include <unistd.h>

#include <charconv>

#include "cli/commands.h"
#include "cli/port_report.h"
#include "doctor/doctor.h"
#include "ports/device_source.h"

namespace trainradio::cli {
namespace {

// --port as a target: a COM number opens what the settings map it to.
std::optional<doctor::DoctorTarget> TargetOf(const std::string& port,
                                             const std::vector<std::pair<std::uint32_t, std::string>>& mapped,
                                             std::ostream& err) {
  std::uint32_t n = 0;
  // Only a parse that uses the whole word counts as a number: "3" is COM3, while "3a" or
  // "/dev/ttyUSB0" stops short of the end and goes on to the path rules.
  const auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), n);
  if (ec == std::errc() && ptr == port.data() + port.size()) {
    for (const auto& [com, path] : mapped) {
      if (com == n) return doctor::DoctorTarget{"COM" + std::to_string(n), path, n};
    }
    // A number that none of the mapped pairs carries is refused with the same message as a
    // relative path.
    err << "--port must be a COM number from 1 to 4 or an absolute device path: " << port << '\n';
    return std::nullopt;
  }
  // An empty word also fails to parse as a number and is refused here.
  if (port.empty() || port[0] != '/') {
    err << "--port must be a COM number from 1 to 4 or an absolute device path: " << port << '\n';
    return std::nullopt;
  }
  // A path target has no COM number, so nothing from the mapping applies to it.
  return doctor::DoctorTarget{port, port, std::nullopt};
}

}  // namespace

int RunDoctor(const CliOptions& options, const UserSettings& settings, std::ostream& out, std::ostream& err) {
  if (!options.rest.empty()) {
    err << "doctor takes no words (try --help): " << options.rest[0] << '\n';
    return kExitUsage;
  }
  const auto mapped = MappedPorts(settings, err);
  const std::unique_ptr<ports::DeviceSource> source = ports::MakeSystemDeviceSource();
  std::vector<doctor::DoctorTarget> targets;
  if (options.portGiven) {
    // Every port named is looked at, all at once.
    for (const std::string& port : options.ports) {
      const auto target = TargetOf(port, mapped, err);
      // One unusable word ends the whole command with a usage status, even if earlier words were
      // fine.
      if (!target) return kExitUsage;
      targets.push_back(*target);
    }
  } else {
    targets = doctor::DefaultTargets(source->Enumerate(), mapped, OverriddenPorts(settings));
  }
  if (targets.empty()) {
    err << "没有可诊断的端口：没有插入 USB 串口适配器，设置中也没有映射 COM 口（用 --port 指定设备）\n";
    return kExitRadio;
  }
  doctor::DoctorEnvironment env;
  env.source = source.get();
  env.selfPid = static_cast<int>(::getpid());
  const std::vector<doctor::PortReport> reports = doctor::DiagnoseAll(targets, env);
  bool problem = false;
  for (const auto& report : reports) {
    out << (options.json ? DoctorJson(report) + "\n" : doctor::ReportText(report));
    // Every report is printed, even after one has shown a problem; one problem anywhere makes the
    // exit status kExitRadio.
    problem = problem || report.HasProblem();
  }
  return problem ? kExitRadio : kExitOk;
}

}  // namespace trainradio::cli
