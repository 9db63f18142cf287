/*
 * Builds what `ports` and `doctor` print: a text table plus alias lines for the listed ports, one
 * single-line JSON object per port or per doctor report, and the settings-derived inputs to these,
 * namely the mapped COM paths, the COM numbers the user overrode, and a lookup of the last radio
 * seen on a device from the records store. The lookup is built only when a records store is
 * configured or its file exists, and it stops asking the store after its first failure.
 */
#include "cli/port_report.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <system_error>

#include "cli/text_table.h"
#include "link/port_mapping.h"
#include "records/record_store.h"
#include "records/record_time.h"

namespace trainradio::cli {
namespace {

using nlohmann::json;

// Empty cells show "-" so that no column is left blank.
std::string OrDash(const std::string& text) { return text.empty() ? "-" : text; }

std::string ComText(const ports::ListedPort& p) {
  std::string text;
  // Comma-joined in the listed order, for example {1, 3} gives "COM1,COM3".
  for (const auto com : p.comPorts) text += (text.empty() ? "" : ",") + std::string("COM") + std::to_string(com);
  return text;
}

std::string HoldersText(const ports::ListedPort& p) {
  std::string text;
  // Each holder reads as name(pid), comma-joined, for example "cat(812),sh(900)".
  for (const auto& h : p.holders) text += (text.empty() ? "" : ",") + h.name + "(" + std::to_string(h.pid) + ")";
  return text;
}

std::string AccessText(const ports::ListedPort& p) {
  // Checks run in order: a missing device first, then open permission, then group membership that
  // takes effect only after logging in again, and otherwise the group that is needed.
  if (!p.present) return "不存在";
  if (p.access.mayOpen) return "可以";
  if (p.access.inGroupAfterLogin) return "需重新登录";
  return "否(" + p.access.group + " 组)";
}

std::string ModemManagerText(const ports::ListedPort& p, const ports::PortListing& listing) {
  // When ModemManager is not running, whether it would probe the port does not matter, so that is
  // what the cell says.
  if (listing.modemManager.empty()) return "未运行";
  return p.modemManagerProbes ? "会探测" : "不探测";
}

std::string LastRadioText(const ports::ListedPort& p) {
  if (!p.lastRadio) return "-";
  return p.lastRadio->machineCode + " " + records::LocalText(p.lastRadio->time);
}

json NamesJson(const std::vector<std::string>& names) { return names; }

}  // namespace

std::string PortsTableText(const ports::PortListing& listing) {
  std::vector<std::vector<std::string>> rows = {
      {"设备", "COM", "驱动", "USB ID", "型号", "序列号", "占用", "可打开", "ModemManager", "最近电台"}};
  for (const auto& p : listing.ports) {
    const auto& d = p.device;
    rows.push_back({d.devNode, OrDash(ComText(p)), OrDash(d.driver),
                    d.vendorId.empty() ? "-" : d.vendorId + ":" + d.modelId, OrDash(d.ModelText()),
                    OrDash(d.serial), OrDash(HoldersText(p)), AccessText(p), ModemManagerText(p, listing),
                    LastRadioText(p)});
  }
  std::string text = RenderTable(rows);
  for (const auto& p : listing.ports) {
    const auto& d = p.device;
    // After the table, one line per device lists its by-id and by-path names and its USB socket;
    // devices with none of these get no line.
    if (d.byId.empty() && d.byPath.empty() && d.socket.empty()) continue;
    text += d.devNode + ":";
    for (const auto& name : d.byId) text += " " + name;
    for (const auto& name : d.byPath) text += " " + name;
    if (!d.socket.empty()) text += "（USB 口 " + d.socket + "）";
    text += "\n";
  }
  if (listing.ports.empty()) text += "没有串口设备\n";
  for (const auto& warning : listing.warnings) text += "注意：" + warning + "\n";
  // Holders of processes that cannot be read are missing from the table, so the count of those
  // processes is printed as a warning.
  if (listing.unreadableProcesses > 0) {
    text += "注意：" + std::to_string(listing.unreadableProcesses) + " 个其他用户的进程无法查看，占用一栏可能不全\n";
  }
  text += "（设备列表取自 " + listing.source + "）\n";
  return text;
}

std::string PortJson(const ports::ListedPort& p, const ports::PortListing& listing) {
  const auto& d = p.device;
  json holders = json::array();
  for (const auto& h : p.holders) holders.push_back({{"pid", h.pid}, {"name", h.name}});
  json access = {{"may_open", p.access.mayOpen}, {"user", p.access.user}, {"group", p.access.group},
                 {"in_group", p.access.inGroupNow}, {"in_group_after_login", p.access.inGroupAfterLogin},
                 {"acl_users", p.access.aclUsers}};
  json object = {
      {"schema", 1},
      {"type", "port"},
      {"device", d.devNode},
      {"present", p.present},
      {"com", p.comPorts},
      {"by_id", NamesJson(d.byId)},
      {"by_path", NamesJson(d.byPath)},
      {"driver", d.driver.empty() ? json(nullptr) : json(d.driver)},
      {"usb", d.usb ? json{{"vendor_id", d.vendorId}, {"model_id", d.modelId}, {"vendor", d.vendorName},
                           {"model", d.modelName}, {"serial", d.serial.empty() ? json(nullptr) : json(d.serial)},
                           {"interface", d.interfaceNumber}, {"socket", d.socket}}
                    : json(nullptr)},
      {"holders", holders},
      {"access", access},
      {"modem_manager", {{"running", !listing.modemManager.empty()}, {"probes", p.modemManagerProbes},
                         {"ignored", d.modemManagerIgnores}}},
      {"last_radio", p.lastRadio ? json{{"machine_code", p.lastRadio->machineCode}, {"time", p.lastRadio->time}}
                                 : json(nullptr)},
  };
  // An indent of -1 keeps the object on one line for JSON Lines; ensure_ascii is false, and
  // invalid UTF-8 is replaced rather than making dump throw.
  return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string DoctorJson(const doctor::PortReport& report) {
  json findings = json::array();
  for (const auto& f : report.findings) {
    findings.push_back({{"check", f.check}, {"level", doctor::LevelKey(f.level)}, {"text", f.text},
                        {"fix", f.fix.empty() ? json(nullptr) : json(f.fix)}});
  }
  json radio = nullptr;
  if (report.radio) {
    const auto& r = *report.radio;
    radio = {{"baud", r.baud}, {"type_code", r.typeCode}, {"type", r.typeText}, {"machine_code", r.machineCode},
             {"version", r.version}};
  }
  // "result" uses the same HasProblem test that sets doctor's exit status.
  const json object = {{"schema", 1},         {"type", "doctor"},
                       {"port", report.port}, {"device", report.path},
                       {"result", report.HasProblem() ? "problem" : "ok"},
                       {"radio", radio},      {"findings", findings}};
  return object.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::vector<std::pair<std::uint32_t, std::string>> MappedPorts(const UserSettings& settings, std::ostream& err) {
  PortMapping mapping;
  // Warnings from applying the overrides go to err, and the mapping is used all the same.
  for (const auto& warning : settings.ApplyPortOverrides(mapping)) err << warning << '\n';
  std::vector<std::pair<std::uint32_t, std::string>> mapped;
  // One pair per COM number in the mapped range, with whatever path the mapping returns for it.
  for (std::uint32_t n = UserSettings::kFirstMappedPort; n <= UserSettings::kLastMappedPort; ++n) {
    mapped.emplace_back(n, mapping.DevicePath(n));
  }
  return mapped;
}

std::vector<std::uint32_t> OverriddenPorts(const UserSettings& settings) {
  std::vector<std::uint32_t> own;
  for (std::uint32_t n = UserSettings::kFirstMappedPort; n <= UserSettings::kLastMappedPort; ++n) {
    // A port counts as the user's own only when its override is non-empty.
    if (!settings.PortOverride(n).empty()) own.push_back(n);
  }
  return own;
}

std::function<std::optional<ports::LastRadio>(const std::vector<std::string>&)> LastRadioLookup(
    const UserSettings& settings, std::ostream& err) {
  const records::StoreConfig config = settings.RecordStoreConfig();
  std::error_code ec;
  // Listing ports never makes a records file where none is.
  if (config.database.empty() && !std::filesystem::exists(config.sqlitePath, ec)) return {};
  std::shared_ptr<records::RecordStore> store = records::MakeRecordStore(config);
  // The flag is shared by every copy of the lambda, so the store's error is printed once and all
  // later lookups return nullopt without touching the store.
  auto failed = std::make_shared<bool>(false);
  // err is captured by reference, so the stream has to outlive the returned lookup.
  return [store, failed, &err](const std::vector<std::string>& names) -> std::optional<ports::LastRadio> {
    if (*failed) return std::nullopt;
    std::optional<records::JournalEntry> last;
    if (const records::StoreStatus status = store->LastOnPort(names, last); !status.ok()) {
      err << status.message << '\n';
      *failed = true;  // said once, not once per device
      return std::nullopt;
    }
    // A device with no journal entry has no last radio.
    if (!last) return std::nullopt;
    return ports::LastRadio{last->machineCode, last->claimedAt};
  };
}

}  // namespace trainradio::cli
