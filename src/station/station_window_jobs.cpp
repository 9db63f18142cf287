// The station window's jobs: what each tile runs, starting and stopping, what
// the tiles' threads report, and re-arming a tile for its next radio.

#include <any>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <utility>

#include "app/password_dialog.h"
#include "station/station_window.h"
#include "ui/host.h"
#include "ui/message.h"

namespace trainradio::station {
namespace {

// Colours are 0x00BBGGRR, so 0xC0 in the lowest byte is red and 0x80 in the middle byte is green.
constexpr std::uint32_t kGreen = 0x00008000;  // 0x00BBGGRR
constexpr std::uint32_t kRed = 0x000000C0;

// A slot's lines reach its tile through the line hook; printed nowhere.
class Discard final : public std::streambuf {
 protected:
  // Returning not_eof keeps the stream out of its failure state while every character is dropped.
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

// Wraps the payload in a std::any message posted to the window handle; the handlers bound in the
// constructor receive it on the window's side, so worker threads never touch the controls
// themselves.
template <typename T>
void PostTo(ui::Host& host, ui::WindowHandle target, std::uint32_t id, T payload) {
  ui::Message message;
  message.id = id;
  message.payload = std::move(payload);
  host.Post(target, std::move(message));
}

// The length must match exactly and every character must be an ASCII digit: "24" passes for a
// count of 2, while "2", "2a" and "" fail.
bool Digits(const std::string& text, std::size_t count) {
  return text.size() == count && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

bool StationWindow::JobOptions(cli::CliOptions& o) {
  const std::string job = GetText(kIdStationJob);
  // Options start from defaults on each call, so nothing from an earlier job carries over.
  o = cli::CliOptions{};
  o.portGiven = true;
  o.yes = true;
  if (job == kJobInit) {
    const std::string year = GetText(kIdStationYear);
    const std::string batch = GetText(kIdStationBatch);
    if (!Digits(year, 2) || !Digits(batch, 1)) {
      MessageBox("请填写两位年份和一位批次。", "提示", ui::mb::kOk | ui::mb::kIconWarning);
      // Focus goes to the year when it is wrong, and otherwise to the batch.
      FocusControl(Digits(year, 2) ? kIdStationBatch : kIdStationYear);
      return false;
    }
    o.command = {"protest", "init"};
    // For example, year "24", batch "3" and the first machine type give the arguments "24", "3"
    // and "0".
    o.rest = {year, batch, std::to_string(CurSel(kIdStationType))};
  } else {
    const std::string file = GetText(kIdStationFile);
    if (file.empty()) {
      MessageBox(job == kJobPlan ? "请先选择测试计划文件。" : "请先选择要写入的参数文件。", "提示",
                 ui::mb::kOk | ui::mb::kIconWarning);
      FocusControl(kIdStationFile);
      return false;
    }
    if (job == kJobPlan) {
      o.plan = file;
      o.command = {"protest", "run"};
    } else {
      o.inFile = file;
      o.command = job == kJobTerminalWrite ? std::vector<std::string>{"terminal", "write"}
                                           : std::vector<std::string>{"protest", "write-all"};
    }
  }
  // Only protest commands ask for the password; terminal write runs without it.
  return o.command[0] != "protest" || MayRunProductionTest();
}

bool StationWindow::MayRunProductionTest() {
  // Once the password has been accepted it is not asked again; a cancelled dialog leaves the flag
  // false, so the next start asks again.
  if (productionTestAllowed_) return true;
  // Broken system settings refuse the job before any dialog opens.
  if (settings_.System().Broken()) {
    MessageBox(settings_.System().Problem(), "提示", ui::mb::kOk | ui::mb::kIconWarning);
    return false;
  }
  state_.MonitorPasswordFlag = false;  // the production-test password
  PasswordDialog password(state_, [this](PasswordKind kind, const std::string& text) {
    return settings_.VerifyPassword(kind, text);
  });
  productionTestAllowed_ = password.Run(this) == ui::kIdOk;
  return productionTestAllowed_;
}

void StationWindow::StartAll() {
  cli::CliOptions options;
  // The options are built and checked once, then shared by every idle tile; tiles already running
  // are skipped.
  if (!JobOptions(options)) return;
  SetText(kIdStationNotice, "");
  for (int i = 0; i < TileCount(); ++i) {
    if (!Running(i)) Launch(i, options);
  }
}

void StationWindow::StartTile(int tile) {
  cli::CliOptions options;
  // Running is checked first, so pressing a busy tile never triggers a message or the password.
  if (Running(tile) || !JobOptions(options)) return;
  Launch(tile, options);
}

void StationWindow::AutoStartChanged() {
  // Checked only for a job that can run: the radios that come start by themselves.
  cli::CliOptions options;
  // Ticking the box runs the same checks as a start, and the box is unticked again if they fail.
  if (IsChecked(kIdStationAutoStart) && !JobOptions(options)) SetCheck(kIdStationAutoStart, false);
  if (IsChecked(kIdStationAutoStart)) SetText(kIdStationNotice, "自动开始：换上下一台电台后该工位自动开始");
}

void StationWindow::Launch(int index, const cli::CliOptions& options) {
  Tile& tile = tiles_[static_cast<std::size_t>(index)];
  // The previous run's thread has already posted its result, and the join collects it before the
  // handle is reused.
  if (tile.worker.joinable()) tile.worker.join();
  tile.running = true;
  tile.stopAsked = false;
  tile.rearmWhenDone = false;
  // Each run gets a fresh stop flag, so a flag set by an earlier Stop does not end the new run.
  tile.stop = std::make_shared<std::atomic<bool>>(false);
  SetText(TileId(index, kTileResult), "");
  SetText(TileId(index, kTileReason), "");
  Enable(TileId(index, kTileStart), false);
  ShowProgress(index, "进行中 0 步");
  // The thread copies the slot and options, shares the stop flag, and keeps references to the host
  // and the settings; it never touches the window, only its handle.
  tile.worker = std::thread([&host = host(), target = handle(), index, slot = tile.slot, options,
                             &settings = settings_, stop = tile.stop] {
    Discard discard;
    std::ostream sink(&discard);
    // The hooks share one local mutex and send both output streams to the discarding sink; lines,
    // progress and frames reach the window only as posted messages.
    std::mutex lock;
    const cli::SlotHooks hooks{
        sink, sink, lock,
        [&](const std::string& line) { PostTo(host, target, kWmStationLine, TileLine{index, line}); },
        [&](int answers, const std::optional<std::string>& code) {
          PostTo(host, target, kWmStationProgress, TileProgress{index, answers, code});
        },
        [&](const FrameEvent& event) { PostTo(host, target, kWmStationFrame, TileLine{index, event.text}); },
        {}, stop.get()};
    cli::SlotResult result = cli::RunSlot(slot, options, settings, hooks, true);
    // The done message is the thread's last action.
    PostTo(host, target, kWmStationDone, TileDone{index, std::move(result)});
  });
}

void StationWindow::Stop() {
  // Auto start is unticked first so that no tile restarts on its own.
  SetCheck(kIdStationAutoStart, false);
  int running = 0;
  for (int i = 0; i < TileCount(); ++i) {
    Tile& tile = tiles_[static_cast<std::size_t>(i)];
    // Idle tiles get their flag set too; this is harmless because Launch creates a new flag for
    // each run.
    if (tile.stop) tile.stop->store(true);
    if (!tile.running) continue;
    tile.stopAsked = true;
    // The same progress text is shown again with the stop note appended.
    ShowProgress(i, tile.progress);
    ++running;
  }
  SetText(kIdStationNotice, running == 0 ? "已停止"
                                         : "已停止：正在进行的 " + std::to_string(running) +
                                               " 台做完为止（写入不中途切断），之后不再开始");
}

void StationWindow::ShowProgress(int index, const std::string& text) {
  Tile& tile = tiles_[static_cast<std::size_t>(index)];
  tile.progress = text;
  // The stored progress excludes the note; the note is shown only while the tile runs with a stop
  // asked, so Finished drops it once running is false.
  SetText(TileId(index, kTileProgress), text + (tile.running && tile.stopAsked ? "（" + std::string(kNoStartAfterStopText) + "）" : ""));
}

void StationWindow::Logged(const TileLine& entry) {
  // Behind the entry's leading line breaks, so the monitor's blank lines stay
  // where they are; protocol 0, so that no slot's frame starts an automatic
  // reply on the window's own port.
  const std::size_t at = entry.line.find_first_not_of("\r\n");
  // An entry made only of line breaks is dropped; otherwise "\nabc" from slot "COM3" becomes
  // "\n[COM3] abc".
  if (at == std::string::npos) return;
  const std::string& name = tiles_[static_cast<std::size_t>(entry.tile)].slot.name;
  state_.AppendLog(0, entry.line.substr(0, at) + "[" + name + "] " + entry.line.substr(at));
}

void StationWindow::Heard(const TileLine& line) {
  // Lines that arrive after the run are ignored, so the final message stays.
  if (Running(line.tile)) SetText(TileId(line.tile, kTileReason), line.line);
}

void StationWindow::Progressed(const TileProgress& progress) {
  Tile& tile = tiles_[static_cast<std::size_t>(progress.tile)];
  // Reports that arrive after the run has finished are ignored.
  if (!tile.running) return;
  // The label is rewritten only when a new machine code differs from the one shown.
  if (progress.machineCode && tile.machineCode != progress.machineCode) {
    tile.machineCode = progress.machineCode;
    SetText(TileId(progress.tile, kTileCode), "机器码: " + *progress.machineCode);
  }
  ShowProgress(progress.tile, "进行中 " + std::to_string(progress.answers) + " 步");
}

void StationWindow::Finished(TileDone done) {
  Tile& tile = tiles_[static_cast<std::size_t>(done.tile)];
  // Only status kExitOk counts as a pass.
  const bool passed = done.result.status == cli::kExitOk;
  tile.running = false;
  if (done.result.report.machineCode) {
    tile.machineCode = done.result.report.machineCode;
    SetText(TileId(done.tile, kTileCode), "机器码: " + *tile.machineCode);
  }
  SetText(TileId(done.tile, kTileResult), passed ? kPassedText : kFailedText);
  SetTextColor(TileId(done.tile, kTileResult), passed ? kGreen : kRed);
  SetText(TileId(done.tile, kTileReason), done.result.message);
  // Adding 0.5 before truncating rounds the time: 12.5 s shows as 13, 12.4 s as 12.
  ShowProgress(done.tile, (passed ? "完成，用时 " : "结束，用时 ") + std::to_string(static_cast<int>(done.result.seconds + 0.5)) + " 秒");
  Enable(TileId(done.tile, kTileStart), true);
  // A radio that was replaced during the run is rearmed only now, after its result has been shown,
  // and is auto-started if the box is ticked.
  if (!tile.rearmWhenDone) return;
  Rearm(done.tile, "电台已更换");
  if (IsChecked(kIdStationAutoStart)) StartTile(done.tile);
}

void StationWindow::Rearm(int index, const std::string& why) {
  Tile& tile = tiles_[static_cast<std::size_t>(index)];
  // Clearing the code lets Progressed show the next radio's code even if it matches the previous
  // one.
  tile.machineCode.reset();
  tile.rearmWhenDone = false;
  SetText(TileId(index, kTileCode), "机器码: -");
  SetText(TileId(index, kTileResult), "");
  SetText(TileId(index, kTileReason), why);
  ShowProgress(index, kNextRadioText);
}

bool StationWindow::Matches(const Tile& tile, const ports::SerialDevice& device) const {
  // A device matches by the node last seen (when one is known), by the slot's device name, or by
  // its adapter name.
  return (!tile.node.empty() && device.devNode == tile.node) || device.Answers(tile.slot.device) ||
         (tile.slot.adapter && device.Answers(*tile.slot.adapter));
}

void StationWindow::DevicesChanged() {
  if (devices_ == nullptr) return;
  // TakeEvents drains the queued events, and each event is checked against every tile.
  for (const ports::DeviceEvent& event : devices_->TakeEvents()) {
    for (int i = 0; i < TileCount(); ++i) {
      Tile& tile = tiles_[static_cast<std::size_t>(i)];
      if (!Matches(tile, event.device)) continue;
      if (event.action == ports::DeviceEvent::Action::kRemove) {
        // Unplugging only updates the label; a running job is not stopped.
        ShowProgress(i, "适配器已拔出");
      } else if (event.action == ports::DeviceEvent::Action::kAdd) {
        tile.node = event.device.devNode;
        if (tile.running) {
          // The node is recorded at once, but a running tile is rearmed only when its job
          // finishes.
          tile.rearmWhenDone = true;
          continue;
        }
        Rearm(i, "适配器已插回，等待开始");
        if (IsChecked(kIdStationAutoStart)) StartTile(i);
      }
    }
  }
}

std::unique_ptr<ui::Window> MakeStationWindow(ProgramState& state, const UserSettings& settings) {
  // The window gets the raw pointer first and ownership afterwards through KeepDevices, so the
  // pointer stays valid for as long as the window lives.
  std::unique_ptr<ports::DeviceSource> devices = ports::MakeSystemDeviceSource();
  std::string problem;
  std::vector<cli::StationSlot> slots = BenchSlots(settings, devices.get(), problem);
  auto window = std::make_unique<StationWindow>(state, settings, std::move(slots), devices.get(), std::move(problem));
  window->KeepDevices(std::move(devices));
  return window;
}

}  // namespace trainradio::station
