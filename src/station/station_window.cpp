/*
 * Builds the station window from the bench's slots and reacts to the window's own controls.
 * BenchSlots takes ports from the settings profile, or otherwise from the USB serial adapters the
 * device source lists. The constructor makes one tile per slot and routes tile buttons and
 * worker-thread messages to handlers. OnInitDialog fills the machine-type list and the tile
 * labels, shows a notice, and watches the device source for plug and pull events. The destructor
 * signals every worker to stop and then joins them.
 */
#include "station/station_window.h"

#include <any>
#include <sstream>
#include <utility>

#include "protest/machine_types.h"
#include "ui/host.h"
#include "ui/message.h"

namespace trainradio::station {
namespace {

// This prefix is stripped from adapter names so each tile shows only the socket part.
constexpr const char* kByPath = "/dev/serial/by-path/";

// Only trailing tabs and spaces are removed; leading ones stay.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\t' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string AdapterText(const cli::StationSlot& slot) {
  if (!slot.adapter) return "适配器: -";
  std::string name = *slot.adapter;
  // rfind at position 0 is a starts-with test: "/dev/serial/by-path/usb-1" becomes "usb-1", and
  // any other name is shown whole.
  if (name.rfind(kByPath, 0) == 0) name = name.substr(std::string(kByPath).size());
  return "插口: " + name;
}

}  // namespace

std::vector<cli::StationSlot> BenchSlots(const UserSettings& settings, ports::DeviceSource* devices,
                                         std::string& problem) {
  // Slots named in the profile win; the device list is consulted only when the profile names none.
  std::vector<std::string> ports = cli::StationSlotsIn(settings.ProfilePath());
  if (ports.empty() && devices != nullptr) {
    for (const ports::SerialDevice& device : devices->Enumerate()) {
      // Devices that are not USB are skipped; an adapter's first by-path name is preferred over
      // its device node.
      if (device.usb) ports.push_back(device.byPath.empty() ? device.devNode : device.byPath.front());
    }
  }
  std::vector<cli::StationSlot> slots;
  std::ostringstream err;
  // On failure the error text becomes the problem and every slot is dropped, so the window shows
  // no tiles at all.
  if (!cli::MakeStationSlots(ports, settings, slots, err)) {
    problem = err.str();
    slots.clear();
  }
  return slots;
}

StationWindow::StationWindow(ProgramState& state, const UserSettings& settings, std::vector<cli::StationSlot> slots,
                             ports::DeviceSource* devices, std::string problem)
    : ui::Window(state.host, StationWindowTemplate(static_cast<int>(slots.size()))),
      state_(state),
      settings_(settings),
      devices_(devices),
      problem_(std::move(problem)),
      tiles_(slots.size()) {
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // The real node is read from the slot before the slot is moved into the tile.
    tiles_[i].node = cli::RealDevicePath(slots[i].device);
    tiles_[i].slot = std::move(slots[i]);
    const int tile = static_cast<int>(i);
    // The tile index is captured by value, so each Start button starts its own tile.
    OnCommand(TileId(tile, kTileStart), [this, tile] { StartTile(tile); });
  }
  OnCommand(kIdStationStartAll, [this] { StartAll(); });
  OnCommand(kIdStationStop, [this] { Stop(); });
  OnCommand(kIdStationBrowse, [this] { Browse(); });
  OnCommand(kIdStationAutoStart, [this] { AutoStartChanged(); });
  OnNotify(kIdStationJob, ui::Notify::kSelChange, [this](ui::NotifyArgs&) { JobChanged(); });
  // A payload of the wrong type makes the pointer form of any_cast return null, so the message is
  // ignored. The frame message also carries a TileLine.
  OnMessage(kWmStationLine, [this](const ui::Message& m) -> std::int64_t {
    if (const auto* line = std::any_cast<TileLine>(&m.payload)) Heard(*line);
    return 0;
  });
  OnMessage(kWmStationFrame, [this](const ui::Message& m) -> std::int64_t {
    if (const auto* entry = std::any_cast<TileLine>(&m.payload)) Logged(*entry);
    return 0;
  });
  OnMessage(kWmStationProgress, [this](const ui::Message& m) -> std::int64_t {
    if (const auto* progress = std::any_cast<TileProgress>(&m.payload)) Progressed(*progress);
    return 0;
  });
  OnMessage(kWmStationDone, [this](const ui::Message& m) -> std::int64_t {
    if (const auto* done = std::any_cast<TileDone>(&m.payload)) Finished(*done);
    return 0;
  });
}

StationWindow::~StationWindow() {
  // Unwatching first stops DevicesChanged from running during teardown.
  if (devicesWatch_ != 0) host().UnwatchFd(devicesWatch_);
  for (Tile& tile : tiles_) {
    // Every stop flag is set before any join, so all workers wind down together rather than one
    // after another.
    if (tile.stop) tile.stop->store(true);
  }
  for (Tile& tile : tiles_) {
    if (tile.worker.joinable()) tile.worker.join();
  }
}

void StationWindow::OnInitDialog() {
  // The list order is the index JobOptions sends as the machine type.
  for (const protest::MachineType& type : protest::MachineTypes()) AddItem(kIdStationType, Trimmed(type.text));
  SetCurSel(kIdStationType, 0);
  SetCurSel(kIdStationJob, 0);
  // Enables the job-specific controls to match the initial job selection.
  JobChanged();
  for (int i = 0; i < TileCount(); ++i) {
    const cli::StationSlot& slot = tiles_[static_cast<std::size_t>(i)].slot;
    // A socket's long name is the adapter's line; the port is the node it leads to.
    const bool com = slot.name != slot.given;
    // When the slot's name differs from what was given, the name is the port; otherwise the real
    // device node is shown.
    SetText(TileId(i, kTilePort), "端口: " + (com ? slot.name : cli::RealDevicePath(slot.device)));
    SetToolTip(TileId(i, kTilePort), slot.device);
    SetText(TileId(i, kTileAdapter), AdapterText(slot));
    if (slot.adapter) SetToolTip(TileId(i, kTileAdapter), *slot.adapter);
  }
  std::string notice = problem_;
  // The default notice appears only when there is neither a problem nor any tile.
  if (notice.empty() && tiles_.empty()) notice = "没有工位：请在设置文件的 [Station] 节写 Slot1=、Slot2=……，或插上 USB 串口适配器";
  SetText(kIdStationNotice, notice);
  Enable(kIdStationStartAll, !tiles_.empty());
  // The watch is registered only when the source has a descriptor (>= 0); a nonzero devicesWatch_
  // tells the destructor to remove it.
  if (devices_ != nullptr && devices_->WatchFd() >= 0) {
    devicesWatch_ = host().WatchFd(devices_->WatchFd(), [this] { DevicesChanged(); });
  }
}

void StationWindow::JobChanged() {
  // The init job uses the year, batch and type fields; every other job uses the file field and its
  // Browse button.
  const bool init = GetText(kIdStationJob) == kJobInit;
  for (const int id : {kIdStationYear, kIdStationBatch, kIdStationType}) Enable(id, init);
  for (const int id : {kIdStationFile, kIdStationBrowse}) Enable(id, !init);
}

void StationWindow::Browse() {
  ui::FileDialogRequest request;
  request.filter = "配置文件(*.ini)|*.ini||";
  request.defaultExtension = "ini";
  // LastFileFolder is a callable that may be empty, so it is checked before it is called.
  if (state_.LastFileFolder) request.initialFolder = state_.LastFileFolder();
  // A cancelled dialog leaves the file field unchanged.
  if (const std::optional<std::string> path = host().FileDialog(this, request)) SetText(kIdStationFile, *path);
}

}  // namespace trainradio::station
