#include "cli/station.h"

#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "cli/cli_context.h"
#include "cli/commands.h"
#include "cli/line_stream.h"
#include "core/ini_profile.h"
#include "link/port_mapping.h"
#include "ports/device_source.h"

namespace trainradio::cli {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr const char* kStationSection = "Station";
constexpr int kMaxSlots = 64;

struct Slot {
  std::string given;                   // as on the command line or in the station file
  std::string name;                    // "COM3", or the path as given
  std::string device;                  // what it opens
  std::optional<std::string> adapter;  // the /dev/serial/by-path name of its socket
  int status = kExitOk;
  RadioReport report;
  std::string message;
  double seconds = 0;
};

// What all radios write to: whole lines, one at a time.
struct Output {
  std::ostream& out;
  std::ostream& err;
  std::mutex lock;
  std::set<std::string> outNames;  // the --out files' names radios took
};

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool RadioVerb(const CliOptions& o) {
  static const std::map<std::string, std::set<std::string>> kVerbs = {
      {"terminal", {"read", "write", "diff", "restore"}},
      {"protest", {"read-all", "write-all", "diff", "restore", "init", "run"}}};
  const auto verbs = kVerbs.find(o.command.empty() ? "" : o.command[0]);
  return verbs != kVerbs.end() && o.command.size() > 1 && verbs->second.count(o.command[1]) > 0;
}

bool ReadVerb(const CliOptions& o) {
  return o.command.size() > 1 && (o.command[1] == "read" || o.command[1] == "read-all");
}

// The slots a station file names in its [Station] section, Slot1 first; an
// empty list when it names none.
std::vector<std::string> SlotsIn(const std::string& path) {
  std::vector<std::string> keys;
  for (int i = 1; i <= kMaxSlots; ++i) keys.push_back("Slot" + std::to_string(i));
  std::vector<std::string> slots;
  for (std::string& value : IniProfile(path).Snapshot().ReadStrings(kStationSection, keys, "", 1024)) {
    if (!value.empty()) slots.push_back(std::move(value));
  }
  return slots;
}

// The ports the run goes to, or a sentence saying why there are none;
// `station` tells whether a station file named them.
std::vector<std::string> StationPorts(const CliOptions& o, const UserSettings& settings, std::string& problem,
                                      bool& station) {
  station = o.portGiven ? false : true;
  if (!o.stationFile.empty()) {
    if (o.portGiven) {
      problem = "--station and --port name the ports both: give one of them";
      return {};
    }
    std::error_code ec;
    if (!fs::is_regular_file(o.stationFile, ec)) {
      problem = "cannot read the station file " + o.stationFile;
      return {};
    }
    std::vector<std::string> slots = SlotsIn(o.stationFile);
    if (slots.empty()) problem = o.stationFile + ": no Slot1=, Slot2=, ... in its [Station] section";
    return slots;
  }
  if (o.portGiven) return o.ports;
  std::vector<std::string> slots = SlotsIn(settings.ProfilePath());
  station = !slots.empty();
  return station ? slots : std::vector<std::string>{o.port};
}

std::string PortName(const std::string& given) { return AllDigits(given) ? "COM" + given : given; }

std::optional<std::string> ByPathName(const std::string& device) {
  static const std::string kByPath = "/dev/serial/by-path/";
  if (device.rfind(kByPath, 0) == 0) return device;
  std::error_code ec;
  const fs::path real = fs::canonical(device, ec);
  if (ec) return std::nullopt;
  for (const auto& entry : fs::directory_iterator(kByPath, ec)) {
    std::error_code ec2;
    if (fs::canonical(entry.path(), ec2) == real && !ec2) return entry.path().string();
  }
  return std::nullopt;
}

std::string RealPath(const std::string& device) {
  std::error_code ec;
  const fs::path real = fs::canonical(device, ec);
  return ec ? device : real.string();
}

// Slots for `ports`; false after a line naming a port given twice.
bool MakeSlots(const std::vector<std::string>& ports, const UserSettings& settings, std::vector<Slot>& slots,
               std::ostream& err) {
  PortMapping mapping;
  settings.ApplyPortOverrides(mapping);
  std::map<std::string, std::string> seen;  // real device -> port as given
  for (const std::string& given : ports) {
    Slot slot;
    slot.given = given;
    slot.name = PortName(given);
    slot.device = AllDigits(given) ? mapping.DevicePath(static_cast<std::uint32_t>(std::stoul(given.substr(0, 9))))
                                   : given;
    const auto [at, fresh] = seen.emplace(RealPath(slot.device), given);
    if (!fresh) {
      err << "trainradio-cli: --port " << given << " opens the same device as " << at->second << '\n';
      return false;
    }
    slot.adapter = ByPathName(slot.device);
    slots.push_back(std::move(slot));
  }
  return true;
}

// Adapters that share one USB serial number cannot be told apart by it.
void WarnSharedSerials(const std::vector<Slot>& slots, std::ostream& err) {
  const std::vector<ports::SerialDevice> devices = ports::MakeSystemDeviceSource()->Enumerate();
  std::map<std::string, std::vector<std::string>> bySerial;
  for (const Slot& slot : slots) {
    const std::string real = RealPath(slot.device);
    for (const ports::SerialDevice& d : devices) {
      if (!d.usb || d.serial.empty() || (!d.Answers(slot.device) && RealPath(d.devNode) != real)) continue;
      bySerial[d.serial].push_back(slot.name);
    }
  }
  for (const auto& [serial, names] : bySerial) {
    if (names.size() < 2) continue;
    err << "trainradio-cli: 注意: ";
    for (std::size_t i = 0; i < names.size(); ++i) err << (i == 0 ? "" : "、") << names[i];
    err << " 的适配器序列号相同 (" << serial
        << ")，按 by-id 名称无法区分；请用 /dev/serial/by-path 名称（插口）指定\n";
  }
}

json DifferencesJson(const std::vector<ValueDifference>& differences) {
  json list = json::array();
  for (const ValueDifference& d : differences) list.push_back({{"label", d.label}, {"written", d.expected}, {"read", d.actual}});
  return list;
}

json OrNull(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

json RadioJson(const Slot& slot, const CliOptions& o) {
  const std::string& verb = o.command[1];
  json radio = {{"schema", 1},
                {"type", "radio"},
                {"port", slot.given},
                {"adapter", OrNull(slot.adapter)},
                {"machine_code", OrNull(slot.report.machineCode)},
                {"operation", o.command[0] + " " + verb},
                {"result", slot.status == kExitOk ? "ok" : "failed"},
                {"message", slot.message},
                {"seconds", slot.seconds}};
  if (verb == "write" || verb == "write-all" || verb == "restore" || verb == "diff") {
    radio["differences"] = DifferencesJson(slot.report.differences);
  }
  if (verb == "write" || verb == "write-all" || verb == "restore") radio["backup"] = OrNull(slot.report.backupPath);
  if (verb == "init") radio["new_code"] = OrNull(slot.report.newCode);
  for (const auto& [key, value] : slot.report.details.items()) {
    if (key != "schema" && key != "type" && key != "port" && key != "adapter" && key != "operation" && key != "result" &&
        key != "seconds") {
      radio[key] = value;
    }
  }
  return radio;
}

void RunSlot(Slot& slot, const CliOptions& base, const UserSettings& settings, Output& output, bool several) {
  CliOptions options = base;
  options.port = slot.given;
  options.ports = {slot.given};
  const RadioReport* report = nullptr;
  const auto prefix = [&]() -> std::string {
    if (!several) return {};
    std::string name = slot.name;
    if (report != nullptr && report->machineCode) name += " " + *report->machineCode;
    return name + ": ";
  };
  const auto written = [&slot](const std::string& line) { slot.message = line; };
  const Clock::time_point start = Clock::now();
  {
    // With --json stdout carries the objects only.
    LineStream out(base.json ? output.err : output.out, output.lock, prefix, written);
    LineStream err(output.err, output.lock, prefix, written);
    CliContext context(options, settings, out, err);
    report = &context.report();
    // The station asked for the password once, for every radio.
    context.TrustPassword();
    if (several && ReadVerb(base)) {
      context.SetOutFolder(base.outFile, slot.name, [&output](const std::string& name) {
        std::lock_guard guard(output.lock);
        return output.outNames.insert(name).second;
      });
    }
    // Several radios: who each one is comes before anything is written to it.
    if (several) context.IdentifyFirst();
    slot.status = base.command[0] == "terminal" ? RunTerminal(context) : RunProtest(context);
    if (context.IdentityFailed()) slot.status = kExitRadio;
    slot.report = context.report();
    report = &slot.report;
  }
  slot.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (base.json) {
    const std::string line = RadioJson(slot, base).dump();
    std::lock_guard guard(output.lock);
    output.out << line << '\n';
    output.out.flush();
  }
}

}  // namespace

bool IsStationRun(const CliOptions& options, const UserSettings& settings) {
  if (options.command.empty() || (options.command[0] != "terminal" && options.command[0] != "protest")) return false;
  if (options.ports.size() > 1 || !options.stationFile.empty() || options.json) return true;
  return !options.portGiven && !SlotsIn(settings.ProfilePath()).empty();
}

int RunStation(const CliOptions& options, const UserSettings& settings, std::ostream& out, std::ostream& err) {
  if (!RadioVerb(options)) {
    err << "trainradio-cli: " << options.command[0] << ' ' << (options.command.size() > 1 ? options.command[1] : "")
        << ": not a command for radios (try --help)\n";
    return kExitUsage;
  }
  std::string problem;
  bool station = false;
  const std::vector<std::string> ports = StationPorts(options, settings, problem, station);
  if (!problem.empty()) {
    err << "trainradio-cli: " << problem << '\n';
    return kExitUsage;
  }
  const bool several = ports.size() > 1 || station;
  std::vector<Slot> slots;
  if (!MakeSlots(ports, settings, slots, err)) return kExitUsage;
  if (several && ReadVerb(options)) {
    std::error_code ec;
    if (options.outFile.empty() || !fs::is_directory(options.outFile, ec)) {
      err << "trainradio-cli: with several radios --out names an existing folder: each radio's file is "
             "<machine code>.ini there\n";
      return kExitUsage;
    }
  }
  if (several) WarnSharedSerials(slots, err);
  if (options.command[0] == "protest") {
    CliContext gate(options, settings, out, err);
    if (!gate.CheckPassword(PasswordKind::kProductionTest)) return kExitUsage;
  }
  Output output{out, err, {}, {}};
  const Clock::time_point start = Clock::now();
  std::vector<std::thread> threads;
  threads.reserve(slots.size());
  for (Slot& slot : slots) {
    threads.emplace_back([&, s = &slot] { RunSlot(*s, options, settings, output, several); });
  }
  for (std::thread& t : threads) t.join();
  int ok = 0;
  bool allRefused = true;
  for (const Slot& slot : slots) {
    ok += slot.status == kExitOk ? 1 : 0;
    allRefused = allRefused && slot.status == kExitUsage;
  }
  const int failed = static_cast<int>(slots.size()) - ok;
  if (options.json) {
    out << json{{"schema", 1},
                {"type", "summary"},
                {"radios", slots.size()},
                {"ok", ok},
                {"failed", failed},
                {"seconds", std::chrono::duration<double>(Clock::now() - start).count()}}
               .dump()
        << '\n';
  } else if (several && !options.quiet) {
    err << "trainradio-cli: " << slots.size() << " 台电台: " << ok << " 台成功, " << failed << " 台失败\n";
    for (const Slot& slot : slots) {
      if (slot.status != kExitOk) {
        err << "  " << slot.name << (slot.report.machineCode ? " " + *slot.report.machineCode : "") << ": "
            << slot.message << '\n';
      }
    }
  }
  if (failed == 0) return kExitOk;
  return allRefused ? kExitUsage : kExitRadio;
}

}  // namespace trainradio::cli
