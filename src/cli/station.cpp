/*
 * Runs one terminal or protest verb on several radios at once, one thread per slot. The ports come
 * from --station, --port or the profile's station slots, and each becomes a StationSlot. Before
 * any thread starts, the run is checked: read verbs need an --out folder, shared USB serials are
 * warned about and the protest password is asked once. Each thread runs RunSlot and writes its
 * JSON line under the shared lock. After every thread has joined, a summary is printed and the
 * exit code chosen.
 */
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
#include "cli/station_slot.h"
#include "ports/device_source.h"

namespace trainradio::cli {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Each thread writes only its own Slot's result, and the results are read only after every thread
// has joined.
struct Slot {
  StationSlot where;
  SlotResult result;
};

// What all radios write to: whole lines, one at a time.
struct Output {
  std::ostream& out;
  std::ostream& err;
  std::mutex lock;
  std::set<std::string> outNames;  // the --out files' names radios took
};

// Only these command and verb pairs may run on a station; any other pair is refused before the
// ports are looked at.
bool RadioVerb(const CliOptions& o) {
  static const std::map<std::string, std::set<std::string>> kVerbs = {
      {"terminal", {"read", "write", "diff", "restore"}},
      {"protest", {"read-all", "write-all", "diff", "restore", "init", "run"}}};
  const auto verbs = kVerbs.find(o.command.empty() ? "" : o.command[0]);
  return verbs != kVerbs.end() && o.command.size() > 1 && verbs->second.count(o.command[1]) > 0;
}

// The ports the run goes to, or a sentence saying why there are none;
// `station` tells whether a station file named them.
std::vector<std::string> StationPorts(const CliOptions& o, const UserSettings& settings, std::string& problem,
                                      bool& station) {
  // With neither --station nor --port and no slots in the profile, `station` ends false and the
  // single default o.port is used.
  station = o.portGiven ? false : true;
  if (!o.stationFile.empty()) {
    if (o.portGiven) {
      problem = "--station and --port name the ports both: give one of them";
      return {};
    }
    std::error_code ec;
    // The error_code overload turns an unreadable path into the message below rather than an
    // exception.
    if (!fs::is_regular_file(o.stationFile, ec)) {
      problem = "cannot read the station file " + o.stationFile;
      return {};
    }
    std::vector<std::string> slots = StationSlotsIn(o.stationFile);
    if (slots.empty()) problem = o.stationFile + ": no Slot1=, Slot2=, ... in its [Station] section";
    return slots;
  }
  // Ports given with --port are used as they stand, and `station` is false.
  if (o.portGiven) return o.ports;
  std::vector<std::string> slots = StationSlotsIn(settings.ProfilePath());
  station = !slots.empty();
  return station ? slots : std::vector<std::string>{o.port};
}

// Adapters that share one USB serial number cannot be told apart by it.
void WarnSharedSerials(const std::vector<Slot>& slots, std::ostream& err) {
  // A device counts for a slot when it is USB with a serial and either answers to the slot's
  // device name or resolves to the same real path. For example, Slot1 and Slot2 on adapters
  // sharing serial X give X → [Slot1, Slot2], which is warned about.
  const std::vector<ports::SerialDevice> devices = ports::MakeSystemDeviceSource()->Enumerate();
  std::map<std::string, std::vector<std::string>> bySerial;
  for (const Slot& slot : slots) {
    const std::string real = RealDevicePath(slot.where.device);
    for (const ports::SerialDevice& d : devices) {
      if (!d.usb || d.serial.empty() || (!d.Answers(slot.where.device) && RealDevicePath(d.devNode) != real)) continue;
      bySerial[d.serial].push_back(slot.where.name);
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
  // The JSON key "written" holds the expected value.
  for (const ValueDifference& d : differences) list.push_back({{"label", d.label}, {"written", d.expected}, {"read", d.actual}});
  return list;
}

json OrNull(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

json RadioJson(const Slot& slot, const CliOptions& o) {
  const std::string& verb = o.command[1];
  json radio = {{"schema", 1},
                {"type", "radio"},
                {"port", slot.where.given},
                {"adapter", OrNull(slot.where.adapter)},
                {"machine_code", OrNull(slot.result.report.machineCode)},
                {"operation", o.command[0] + " " + verb},
                {"result", slot.result.status == kExitOk ? "ok" : "failed"},
                {"message", slot.result.message},
                {"seconds", slot.result.seconds}};
  const RadioReport& report = slot.result.report;
  // Only verbs that write or compare carry differences, and only writing verbs carry a backup
  // path.
  if (verb == "write" || verb == "write-all" || verb == "restore" || verb == "diff") {
    radio["differences"] = DifferencesJson(report.differences);
  }
  if (verb == "write" || verb == "write-all" || verb == "restore") radio["backup"] = OrNull(report.backupPath);
  if (verb == "init") radio["new_code"] = OrNull(report.newCode);
  // Detail keys are copied last, so a detail with the same name replaces the field set above.
  for (const auto& [key, value] : report.details.items()) radio[key] = value;
  return radio;
}

void RunOne(Slot& slot, const CliOptions& base, const UserSettings& settings, Output& output, bool several) {
  // The out-name hook returns true only the first time a name is taken, so two radios never claim
  // the same --out file.
  const SlotHooks hooks{output.out, output.err, output.lock, {}, {}, {}, [&output](const std::string& name) {
                          std::lock_guard guard(output.lock);
                          return output.outNames.insert(name).second;
                        }};
  slot.result = RunSlot(slot.where, base, settings, hooks, several);
  if (base.json) {
    // The line is built outside the lock; only the write is locked, so lines from different
    // threads never interleave.
    const std::string line = RadioJson(slot, base).dump();
    std::lock_guard guard(output.lock);
    output.out << line << '\n';
    output.out.flush();
  }
}

}  // namespace

bool IsStationRun(const CliOptions& options, const UserSettings& settings) {
  if (options.command.empty() || (options.command[0] != "terminal" && options.command[0] != "protest")) return false;
  // Several ports, a station file or --json all make a station run, even for a single port, so
  // JSON output always has one form.
  if (options.ports.size() > 1 || !options.stationFile.empty() || options.json) return true;
  return !options.portGiven && !StationSlotsIn(settings.ProfilePath()).empty();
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
  // Slots named by a station count as several even when there is only one.
  const bool several = ports.size() > 1 || station;
  std::vector<StationSlot> places;
  if (!MakeStationSlots(ports, settings, places, err)) return kExitUsage;
  std::vector<Slot> slots;
  for (StationSlot& place : places) slots.push_back({std::move(place), {}});
  // With several radios, read verbs need an existing folder, because each radio's file is named by
  // its machine code.
  if (several && ReadVerb(options)) {
    std::error_code ec;
    if (options.outFile.empty() || !fs::is_directory(options.outFile, ec)) {
      err << "trainradio-cli: with several radios --out names an existing folder: each radio's file is "
             "<machine code>.ini there\n";
      return kExitUsage;
    }
  }
  if (several) WarnSharedSerials(slots, err);
  // The production-test password is asked once on the main thread, before any thread starts.
  if (options.command[0] == "protest") {
    CliContext gate(options, settings, out, err);
    if (!gate.CheckPassword(PasswordKind::kProductionTest)) return kExitUsage;
  }
  Output output{out, err, {}, {}};
  const Clock::time_point start = Clock::now();
  std::vector<std::thread> threads;
  threads.reserve(slots.size());
  for (Slot& slot : slots) {
    // `slots` is no longer resized once threads start, so each thread's pointer to its own Slot
    // stays valid.
    threads.emplace_back([&, s = &slot] { RunOne(*s, options, settings, output, several); });
  }
  for (std::thread& t : threads) t.join();
  int ok = 0;
  // allRefused holds only when every slot ended kExitUsage; the final code then tells a run nobody
  // could start apart from one where radios failed.
  bool allRefused = true;
  for (const Slot& slot : slots) {
    ok += slot.result.status == kExitOk ? 1 : 0;
    allRefused = allRefused && slot.result.status == kExitUsage;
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
      const SlotResult& r = slot.result;
      if (r.status != kExitOk) {
        err << "  " << slot.where.name << (r.report.machineCode ? " " + *r.report.machineCode : "") << ": "
            << r.message << '\n';
      }
    }
  }
  if (failed == 0) return kExitOk;
  return allRefused ? kExitUsage : kExitRadio;
}

}  // namespace trainradio::cli
