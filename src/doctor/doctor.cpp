/*
 * Diagnoses serial ports and renders the findings as text. Diagnose and DiagnoseAll take one
 * device listing from the environment's source and hand it to DiagnoseAmong. DiagnoseAmong adds
 * findings in a fixed order and asks the radio for its identity only when nothing found so far
 * blocks that. DefaultTargets picks the ports to diagnose from the listing and the COM mapping,
 * and ReportText with LevelWord shows a report.
 */
#include "doctor/doctor.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <thread>

#include "doctor/doctor_checks.h"

namespace trainradio::doctor {
namespace {

namespace fs = std::filesystem;

// A listed device matches when its Answers accepts the path as given, or when both paths resolve
// to the same file, so a symlink finds its node's entry. When the given path cannot be resolved,
// only Answers is tried.
std::optional<ports::SerialDevice> ListedDevice(const std::vector<ports::SerialDevice>& devices,
                                                const std::string& path) {
  std::error_code ec;
  const fs::path real = fs::canonical(path, ec);
  for (const auto& d : devices) {
    std::error_code ec2;
    if (d.Answers(path) || (!ec && fs::canonical(d.devNode, ec2) == real && !ec2)) return d;
  }
  return std::nullopt;
}

}  // namespace

bool PortReport::HasProblem() const {
  // A report has a problem when no radio was identified, which includes ports never probed, or
  // when any finding is at kProblem.
  return !radio || std::any_of(findings.begin(), findings.end(),
                               [](const Finding& f) { return f.level == Level::kProblem; });
}

namespace {

std::vector<ports::SerialDevice> Enumerate(const DoctorEnvironment& env) {
  // Without a device source, every port is diagnosed as if no device were listed.
  return env.source ? env.source->Enumerate() : std::vector<ports::SerialDevice>{};
}

PortReport DiagnoseAmong(const DoctorTarget& target, const DoctorEnvironment& env,
                         const std::vector<ports::SerialDevice>& devices) {
  PortReport report;
  report.port = target.label;
  report.path = target.path;
  const std::optional<ports::SerialDevice> device = ListedDevice(devices, target.path);
  std::error_code ec;
  const bool exists = fs::exists(target.path, ec);
  report.findings.push_back(PresenceFinding(target, exists, device, devices));
  // Unbound adapters are looked up only for a missing path.
  report.findings.push_back(DriverFinding(exists, device, exists ? std::vector<ports::UnboundAdapter>{}
                                                                 : ports::UnboundAdapters(env.sysRoot)));
  // A missing path ends the report after its presence and driver findings. The access, holder and
  // identity checks all need the node.
  if (!exists) return report;

  const ports::AccessInfo access = ports::CheckAccess(target.path);
  const bool known = device && ports::FindKnownAdapter(device->vendorId, device->modelId).has_value();
  report.findings.push_back(PermissionFinding(target.path, access, known));
  const ports::HolderScan scan = ports::ProcessesHolding({target.path}, env.procRoot);
  const auto held = scan.holders.find(target.path);
  const std::vector<ports::ProcessRef> holders = held != scan.holders.end() ? held->second
                                                                            : std::vector<ports::ProcessRef>{};
  // An empty holder list means the scan found no holder of this path. The unreadable part of the
  // scan is passed along with it.
  report.findings.push_back(BusyFinding(target.path, holders, env.selfPid, scan.unreadable));
  report.findings.push_back(ModemManagerFinding(ports::ProcessesNamed(ports::kModemManagerName, env.procRoot), device));

  // When this process itself holds the port, an info finding takes the place of the probe.
  const bool heldHere = std::any_of(holders.begin(), holders.end(),
                                    [&](const ports::ProcessRef& p) { return p.pid == env.selfPid; });
  // This is computed before any identity finding is added, so it covers only the presence, driver,
  // permission, busy and ModemManager findings. Any problem among them skips the probe, and radio
  // is then never set here.
  const bool blocked = std::any_of(report.findings.begin(), report.findings.end(),
                                   [](const Finding& f) { return f.level == Level::kProblem; });
  if (heldHere) {
    report.findings.push_back({"identity", Level::kInfo, "本程序正在使用此串口，未另行询问电台", "先关闭串口，再诊断"});
  } else if (!blocked) {
    const ProbeResult probe = env.probe(target.path);
    report.findings.push_back(IdentityFinding(probe));
    report.radio = probe.radio;
  }
  return report;
}

}  // namespace

PortReport Diagnose(const DoctorTarget& target, const DoctorEnvironment& env) {
  return DiagnoseAmong(target, env, Enumerate(env));
}

std::vector<PortReport> DiagnoseAll(const std::vector<DoctorTarget>& targets, const DoctorEnvironment& env) {
  // Each thread writes only its own element. The vector is sized up front, so it never reallocates
  // while the threads run.
  std::vector<PortReport> reports(targets.size());
  // One listing for all: the device source keeps state and is not shared between threads.
  const std::vector<ports::SerialDevice> devices = Enumerate(env);
  std::vector<std::thread> threads;
  threads.reserve(targets.size());
  for (std::size_t i = 0; i < targets.size(); ++i) {
    threads.emplace_back([&, i] { reports[i] = DiagnoseAmong(targets[i], env, devices); });
  }
  // Every thread is joined before returning, so every slot has been filled.
  for (std::thread& t : threads) t.join();
  return reports;
}

std::vector<DoctorTarget> DefaultTargets(const std::vector<ports::SerialDevice>& devices,
                                         const std::vector<std::pair<std::uint32_t, std::string>>& mapping,
                                         const std::vector<std::uint32_t>& overridden) {
  std::vector<DoctorTarget> targets;
  // The first mapping entry whose path resolves to this device gives its COM number.
  const auto comOf = [&](const ports::SerialDevice& d) -> std::optional<std::uint32_t> {
    for (const auto& [com, path] : mapping) {
      if (ListedDevice({d}, path)) return com;
    }
    return std::nullopt;
  };
  for (const auto& d : devices) {
    // Only USB devices become targets from the listing.
    if (!d.usb) continue;
    const auto com = comOf(d);
    // The label is COMn when the device is mapped, else its node: "COM3" for a mapped
    // /dev/ttyUSB0, "/dev/ttyUSB1" otherwise.
    targets.push_back({com ? "COM" + std::to_string(*com) : d.devNode, d.devNode, com});
  }
  for (const auto& mapped : mapping) {
    // Named apart: clang 14 lets no lambda capture a structured binding.
    const auto& com = mapped.first;
    const auto& path = mapped.second;
    // Only COM numbers named in overridden are added from the mapping, and only when no listed
    // device already carries that number. An overridden port whose device is absent is therefore
    // still diagnosed at its mapped path.
    if (std::find(overridden.begin(), overridden.end(), com) == overridden.end()) continue;
    // Named apart: clang 14 cannot capture a structured binding.
    const std::uint32_t number = com;
    const bool listed =
        std::any_of(targets.begin(), targets.end(), [number](const DoctorTarget& t) { return t.com == number; });
    if (!listed) targets.push_back({"COM" + std::to_string(com), path, com});
  }
  return targets;
}

const char* LevelWord(Level level) {
  switch (level) {
    case Level::kOk: return "正常";
    case Level::kInfo: return "提示";
    case Level::kWarning: return "注意";
    case Level::kProblem: return "问题";
  }
  // Reached only for a value outside the four enumerators.
  return "";
}

const char* LevelKey(Level level) {
  switch (level) {
    case Level::kOk: return "ok";
    case Level::kInfo: return "info";
    case Level::kWarning: return "warning";
    case Level::kProblem: return "problem";
  }
  return "";
}

std::string ReportText(const PortReport& report) {
  // The path is shown in full-width parentheses only when it differs from the label, e.g.
  // "COM3（/dev/ttyUSB0）：" but "/dev/ttyUSB1：" for an unmapped port.
  std::string text = report.port + (report.port == report.path ? "" : "（" + report.path + "）") + "：\n";
  for (const Finding& f : report.findings) {
    text += std::string("  [") + LevelWord(f.level) + "] " + f.text + "\n";
    // A more deeply indented fix line follows only the findings that have one.
    if (!f.fix.empty()) text += "      解决：" + f.fix + "\n";
  }
  return text;
}

}  // namespace trainradio::doctor
