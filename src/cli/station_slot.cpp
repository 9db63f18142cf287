/*
 * Runs one radio command on one slot, and builds the slots a station uses. MakeStationSlots turns
 * each given port into a slot: digits go through the settings' port mapping and anything else is a
 * path. It refuses two ports that reach the same real device and records the by-path adapter name.
 * StationSlotsIn reads the slot values from an INI section. RunSlot copies the base options onto
 * the slot's port and runs terminal or protest on a fresh CliContext, with lines prefixed by slot
 * name and machine code and answers counted by an observer.
 */
#include "cli/station_slot.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <system_error>

#include "cli/commands.h"
#include "cli/line_stream.h"
#include "core/ini_profile.h"
#include "link/port_mapping.h"
#include "session/frame_event.h"
#include "records/machine_code.h"

namespace trainradio::cli {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kStationSection = "Station";
// StationSlotsIn asks for Slot1 to Slot64 only; an empty key is skipped rather than ending the
// list.
constexpr int kMaxSlots = 64;

using records::AllDigits;

// "3" becomes "COM3"; "/dev/ttyUSB0" stays as given.
std::string PortName(const std::string& given) { return AllDigits(given) ? "COM" + given : given; }

// Counts the radio's answers for the progress hook and hands on its
// entries, on the slot's thread.
class AnswerCount final : public FrameObserver {
 public:
  // Only references are held: RunSlot keeps the hooks and the context's report alive, and
  // unsubscribes this observer before it goes out of scope.
  AnswerCount(const SlotHooks& hooks, const RadioReport& report) : hooks_(hooks), report_(report) {}
  void OnFrameEvent(const FrameEvent& event) override {
    if (hooks_.frame) hooks_.frame(event);
    if (event.kind != FrameEvent::Kind::kStepDone || !hooks_.progress) return;
    // Pre-increment, so the first answer reports 1; the machine code is read at each call and
    // shows up once the report holds it.
    hooks_.progress(++answers_, report_.machineCode);
  }

 private:
  const SlotHooks& hooks_;
  const RadioReport& report_;
  int answers_ = 0;
};

}  // namespace

bool ReadVerb(const CliOptions& o) {
  return o.command.size() > 1 && (o.command[1] == "read" || o.command[1] == "read-all");
}

SlotResult RunSlot(const StationSlot& slot, const CliOptions& base, const UserSettings& settings,
                   const SlotHooks& hooks, bool several) {
  SlotResult result;
  // Checked only here, before the port opens; a stop set later does not end a run already under
  // way.
  if (hooks.stop != nullptr && hooks.stop->load()) {
    result.status = kExitRadio;
    result.message = kSlotStoppedText;
    return result;
  }
  CliOptions options = base;
  options.port = slot.given;
  options.ports = {slot.given};
  // Null until the context exists, then the context's report. It is pointed at result.report
  // before the block closes, so a prefix asked for later never reads the destroyed context.
  const RadioReport* report = nullptr;
  const auto prefix = [&]() -> std::string {
    // With one radio, lines carry no name; otherwise e.g. "COM3 <code>: ".
    if (!several) return {};
    std::string name = slot.name;
    if (report != nullptr && report->machineCode) name += " " + *report->machineCode;
    return name + ": ";
  };
  const auto written = [&result, &hooks](const std::string& line) {
    result.message = line;
    if (hooks.line) hooks.line(line);
  };
  const Clock::time_point start = Clock::now();
  {
    // With --json stdout carries the objects only.
    LineStream out(base.json ? hooks.err : hooks.out, hooks.lock, prefix, written);
    LineStream err(hooks.err, hooks.lock, prefix, written);
    CliContext context(options, settings, out, err);
    report = &context.report();
    AnswerCount answers(hooks, context.report());
    const int subscription = context.radio().Subscribe(answers);
    // The station asked for the password once, for every radio.
    context.TrustPassword();
    if (several && ReadVerb(base) && hooks.claimOutName) context.SetOutFolder(base.outFile, slot.name, hooks.claimOutName);
    // Several radios: who each one is comes before anything is written to it.
    if (several) context.IdentifyFirst();
    result.status = base.command[0] == "terminal" ? RunTerminal(context) : RunProtest(context);
    // A failed identification counts as a radio failure even when the command itself returned
    // success.
    if (context.IdentityFailed()) result.status = kExitRadio;
    context.radio().Unsubscribe(subscription);
    result.report = context.report();
    report = &result.report;
  }
  // Measured after the block, so tearing down the context and streams is part of the time.
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return result;
}

std::vector<std::string> StationSlotsIn(const std::string& path) {
  std::vector<std::string> keys;
  for (int i = 1; i <= kMaxSlots; ++i) keys.push_back("Slot" + std::to_string(i));
  std::vector<std::string> slots;
  for (std::string& value : IniProfile(path).Snapshot().ReadStrings(kStationSection, keys, "", 1024)) {
    if (!value.empty()) slots.push_back(std::move(value));
  }
  return slots;
}

std::optional<std::string> ByPathName(const std::string& device) {
  static const std::string kByPath = "/dev/serial/by-path/";
  // A path already under by-path is returned as it stands, without resolving it.
  if (device.rfind(kByPath, 0) == 0) return device;
  std::error_code ec;
  const fs::path real = fs::canonical(device, ec);
  if (ec) return std::nullopt;
  // If the folder cannot be listed, the iterator is empty and the result is nullopt; the first
  // entry that resolves to the same device wins.
  for (const auto& entry : fs::directory_iterator(kByPath, ec)) {
    std::error_code ec2;
    if (fs::canonical(entry.path(), ec2) == real && !ec2) return entry.path().string();
  }
  return std::nullopt;
}

std::string RealDevicePath(const std::string& device) {
  std::error_code ec;
  const fs::path real = fs::canonical(device, ec);
  return ec ? device : real.string();
}

bool MakeStationSlots(const std::vector<std::string>& ports, const UserSettings& settings,
                      std::vector<StationSlot>& slots, std::ostream& err) {
  PortMapping mapping;
  settings.ApplyPortOverrides(mapping);
  // Keyed by the resolved path, so "3" mapped to /dev/ttyUSB0 and the path /dev/ttyUSB0 count as
  // the same device.
  std::map<std::string, std::string> seen;  // real device -> port as given
  for (const std::string& given : ports) {
    StationSlot slot;
    slot.given = given;
    slot.name = PortName(given);
    // Only the first nine digits are parsed, so the value (at most 999999999) fits in 32 bits.
    slot.device = AllDigits(given) ? mapping.DevicePath(static_cast<std::uint32_t>(std::stoul(given.substr(0, 9))))
                                   : given;
    const auto [at, fresh] = seen.emplace(RealDevicePath(slot.device), given);
    if (!fresh) {
      err << "trainradio-cli: --port " << given << " opens the same device as " << at->second << '\n';
      // Stops at the first duplicate; the slots pushed before it stay in `slots`.
      return false;
    }
    slot.adapter = ByPathName(slot.device);
    slots.push_back(std::move(slot));
  }
  return true;
}

}  // namespace trainradio::cli
