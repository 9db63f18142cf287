#pragma once
// The station window: one tile per slot of the bench, each running the chosen
// job on its own radio through the command line's slot runner, on a thread
// of its own; the tile shows the port, the adapter, the machine code, the
// progress and a large result that stays until the slot's next radio.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/user_settings.h"
#include "cli/cli_options.h"
#include "cli/station_slot.h"
#include "exchange/program_state.h"
#include "ports/device_source.h"
#include "station/station_window_template.h"
#include "ui/window.h"

namespace trainradio::station {

inline constexpr std::uint32_t kWmStationLine = ui::kWmUser + 720;      // payload: TileLine
inline constexpr std::uint32_t kWmStationProgress = ui::kWmUser + 721;  // payload: TileProgress
inline constexpr std::uint32_t kWmStationDone = ui::kWmUser + 722;      // payload: TileDone
inline constexpr std::uint32_t kWmStationFrame = ui::kWmUser + 723;     // payload: TileLine (a log entry)

struct TileLine {
  int tile = 0;
  std::string line;
};
struct TileProgress {
  int tile = 0;
  int answers = 0;
  std::optional<std::string> machineCode;
};
struct TileDone {
  int tile = 0;
  cli::SlotResult result;
};

// The slots of the bench: the [Station] section of the settings' file
// (Slot1=, Slot2=, ...); without one, every USB serial adapter `devices`
// lists, by its socket's by-path name where it has one. `problem` gets a
// sentence when slots name one device twice (then none are given).
std::vector<cli::StationSlot> BenchSlots(const UserSettings& settings, ports::DeviceSource* devices,
                                         std::string& problem);

class StationWindow : public ui::Window {
 public:
  // `settings` and `devices` (may be null: no re-arm on plug and pull)
  // outlive the window; `problem` is shown above the tiles.
  StationWindow(ProgramState& state, const UserSettings& settings, std::vector<cli::StationSlot> slots,
                ports::DeviceSource* devices, std::string problem = {});
  // Waits for the radios still running: a write is not cut off half-way.
  ~StationWindow() override;

  int TileCount() const { return static_cast<int>(tiles_.size()); }
  bool Running(int tile) const { return tiles_.at(static_cast<std::size_t>(tile)).running; }
  // The plug and pull events of the device source: tiles re-arm.
  void DevicesChanged();
  // The window keeps the source it was given from now on.
  void KeepDevices(std::unique_ptr<ports::DeviceSource> devices) { ownedDevices_ = std::move(devices); }

 protected:
  void OnInitDialog() override;

 private:
  struct Tile {
    cli::StationSlot slot;
    std::string node;  // the device node last seen behind the slot
    std::optional<std::string> machineCode;
    std::string progress;  // the progress label's text, without the stop's note
    bool running = false;
    bool stopAsked = false;
    bool rearmWhenDone = false;  // its radio was replaced while the last job ran
    std::shared_ptr<std::atomic<bool>> stop;
    std::thread worker;
  };

  // The command of the chosen job; false after saying what is missing.
  bool JobOptions(cli::CliOptions& options);
  // The production-test password, asked once while the window lives.
  bool MayRunProductionTest();
  void StartAll();
  void StartTile(int tile);
  void Launch(int tile, const cli::CliOptions& options);
  void Stop();
  void Browse();
  void JobChanged();
  void AutoStartChanged();
  // The tile waits for its next radio: no code, no result.
  void Rearm(int tile, const std::string& why);
  void Heard(const TileLine& line);
  // A slot's log entry goes to the monitor's log, marked with the slot's port.
  void Logged(const TileLine& entry);
  void Progressed(const TileProgress& progress);
  void Finished(TileDone done);
  void ShowProgress(int tile, const std::string& text);
  bool Matches(const Tile& tile, const ports::SerialDevice& device) const;

  ProgramState& state_;
  const UserSettings& settings_;
  ports::DeviceSource* devices_;
  std::unique_ptr<ports::DeviceSource> ownedDevices_;
  std::string problem_;
  std::vector<Tile> tiles_;
  bool productionTestAllowed_ = false;
  int devicesWatch_ = 0;
};

// The window for the program: the bench's slots, the system's device source.
std::unique_ptr<ui::Window> MakeStationWindow(ProgramState& state, const UserSettings& settings);

}  // namespace trainradio::station
