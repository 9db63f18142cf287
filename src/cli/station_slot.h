#pragma once
// One radio of a station: the slot it sits in (the port as given, the device
// it opens, its USB socket) and the run of one radio command on it, on the
// caller's thread, with a session of its own. The command line's station and
// the station window both run their radios through RunSlot.

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/user_settings.h"
#include "cli/cli_context.h"
#include "cli/cli_options.h"

namespace trainradio::cli {

struct StationSlot {
  std::string given;                   // as on the command line or in the station file
  std::string name;                    // "COM3", or the path as given
  std::string device;                  // what it opens
  std::optional<std::string> adapter;  // the /dev/serial/by-path name of its socket
};

struct SlotResult {
  int status = kExitOk;
  RadioReport report;
  std::string message;  // the last line a person would read
  double seconds = 0;
};

// What a slot's run tells while it goes; every callback is called on the
// slot's thread and may be empty.
struct SlotHooks {
  // Where its lines are printed, each behind the slot's name (with several
  // radios); `out` is also where a command's own output goes. Guarded by `lock`.
  std::ostream& out;
  std::ostream& err;
  std::mutex& lock;
  // Every non-empty line, without the name in front.
  std::function<void(const std::string& line)> line;
  // After every answer the radio gave: how many so far, and its machine code
  // once read.
  std::function<void(int answers, const std::optional<std::string>& machineCode)> progress;
  // Every entry the slot's session publishes (frames sent and received, success
  // lines, marks), as the monitor's log writes it.
  std::function<void(const FrameEvent& event)> frame;
  // With several radios a read's file name in the --out folder; true when no
  // other radio of the run took it.
  std::function<bool(const std::string& name)> claimOutName;
  // When set before the port is opened, the radio is left alone: the result
  // is a failure saying so.
  const std::atomic<bool>* stop = nullptr;
};

// Whether `o` is a read (terminal read, protest read-all): with several radios
// its --out names a folder.
bool ReadVerb(const CliOptions& o);

// The text of a slot that was stopped before its job began.
inline constexpr const char* kSlotStoppedText = "已停止，未开始";

// Runs `base`'s radio command on `slot`. The password has been checked for
// every radio already. With `several` radios the radio says who it is before
// anything is written, and lines carry the slot's name.
SlotResult RunSlot(const StationSlot& slot, const CliOptions& base, const UserSettings& settings,
                   const SlotHooks& hooks, bool several);

// The slots a station file names in its [Station] section, Slot1 first; an
// empty list when it names none.
std::vector<std::string> StationSlotsIn(const std::string& path);

// Slots for `ports` (COM numbers through the settings' mapping, or paths);
// false after a line on `err` naming a port given twice.
bool MakeStationSlots(const std::vector<std::string>& ports, const UserSettings& settings,
                      std::vector<StationSlot>& slots, std::ostream& err);

// The /dev/serial/by-path name that opens `device`, if any.
std::optional<std::string> ByPathName(const std::string& device);
// Where `device` leads after its links; `device` itself when it is not there.
std::string RealDevicePath(const std::string& device);

}  // namespace trainradio::cli
