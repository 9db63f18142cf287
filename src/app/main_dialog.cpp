/*
 * Runs the main window. The constructor binds the buttons and menu items to handlers and
 * subscribes to the session's port events. OnInitDialog then installs the status-bar and caption
 * callbacks in the shared ProgramState and requires the port settings before the first page
 * appears. Pages are created lazily through factories, with placeholder fallbacks, and only the
 * shown page receives the radio's frames. A device watch turns unplug and replug of the opened
 * port's adapter into status notices. The destructor takes back the listener, receivers, watch and
 * callbacks.
 */
#include "app/main_dialog.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "app/about_dialog.h"
#include "app/doctor_dialog.h"
#include "exchange/page_files.h"
#include "exchange/receiving_window.h"

namespace trainradio {

namespace {

// The three right edges handed to SetStatusParts in OnInitDialog.
constexpr int kStatusEdgeConnection = 140;
constexpr int kStatusEdgeVersion = 530;
constexpr int kStatusEdgeWindow = -1;

}  // namespace

MainDialog::MainDialog(ProgramState& state, PasswordCheck check, WindowFactories factories)
    : ui::Window(state.host, MainDialogTemplate()),
      state_(state),
      check_(std::move(check)),
      factories_(std::move(factories)),
      portSettings_(state) {
  OnCommand(kIdMainPortSettingsButton, [this] { portSettings_.RunModal(this); });
  OnCommand(kIdMenuPortSettings, [this] { portSettings_.RunModal(this); });
  OnCommand(kIdMainOpenButton, [this] { OpenPort(); });
  OnCommand(kIdMainCloseButton, [this] { ClosePort(); });
  OnCommand(kIdMainMonitorButton, [this] { OpenMonitor(); });
  OnCommand(kIdMenuMonitor, [this] { OpenMonitor(); });
  OnCommand(kIdMainModeButton, [this] { SwitchMode(); });
  OnNotify(kIdMainModelSelector, ui::Notify::kSelChange, [this](ui::NotifyArgs&) { ModelSelected(); });
  OnCommand(kIdMainTerminalButton, [this] { ShowTerminalSettings(); });
  OnCommand(kIdMenuSingleChannel, [this] { ShowTerminalSettings(); });
  OnCommand(kIdMenuProductionTest, [this] { ShowProductionTest(); });
  OnCommand(kIdMenuAbout, [this] { ShowAbout(); });
  OnCommand(kIdMenuDoctor, [this] { ShowDoctor(); });
  OnCommand(kIdMenuRecords, [this] { ShowRecords(); });
  OnCommand(kIdMenuStation, [this] { ShowStation(); });
  // Takes the value from the menu item's check mark rather than flipping the flag, so the flag
  // follows the menu, then passes it to storeVerifyAfterWrite.
  OnCommand(kIdMenuVerifyAfterWrite, [this] {
    state_.verifyAfterWrite = IsMenuChecked(kIdMenuVerifyAfterWrite);
    state_.storeVerifyAfterWrite(state_.verifyAfterWrite);
  });
  // Same as the verify item, plus a caption refresh, because UpdateCaption appends
  // kNoBackupCaptionSuffix while backup is off.
  OnCommand(kIdMenuBackupBeforeWrite, [this] {
    state_.backupBeforeWrite = IsMenuChecked(kIdMenuBackupBeforeWrite);
    state_.storeBackupBeforeWrite(state_.backupBeforeWrite);
    UpdateCaption();
  });
  // The current page opens the backup; with no page shown (kNoWindow) the item does nothing.
  OnCommand(kIdMenuOpenBackup, [this] {
    ui::Message message;
    message.id = kWmOpenBackup;
    if (state_.CurrentPageWindow != ui::kNoWindow) host().Post(state_.CurrentPageWindow, std::move(message));
  });
  OnCommand(kIdMainExitButton, [this] { Quit(); });
  // Posted to itself rather than calling Quit, so it takes the same kWmClose path as the title
  // bar.
  OnCommand(kIdMenuExit, [this] {
    ui::Message message;
    message.id = kWmClose;
    host().Post(handle(), std::move(message));
  });
  OnMessage(kWmClose, [this](const ui::Message&) -> std::int64_t {
    OnClose();
    return 0;
  });
  OnMessage(ui::kWmRefreshPorts, [this](const ui::Message&) -> std::int64_t {
    RefreshPortButtons();
    return 0;
  });
  // The version part names the radio on the line: once the line is gone, no
  // radio is. The connection text stays as it was.
  sessionListener_ = state_.session.AddPortListener(
      {.closing = {},
       .closed = [this] { state_.SetStatusText(kStatusVersion, ""); },
       .lost = [this](const std::string& reason) { PortLost(reason); }});
}

MainDialog::~MainDialog() {
  // Removed first, since its callbacks capture this.
  state_.session.RemovePortListener(sessionListener_);
  // No page of this window takes frames any more.
  state_.session.SetReceivers({});
  // The watch callback also captures this.
  if (devicesWatch_ != 0) host().UnwatchFd(devicesWatch_);
  // The services must not outlive the status bar they write to.
  if (handle() != ui::kNoWindow && state_.MainWindowHandle == handle()) {
    state_.MainWindowHandle = ui::kNoWindow;
    state_.SetStatusText = [](int, const std::string&) {};
    state_.GetStatusText = [](int) { return std::string(); };
    state_.ShowOnAir = [](bool) {};
    state_.ShowPageFile = [](ui::WindowHandle, const std::string&) {};
  }
}

void MainDialog::OnInitDialog() {
  state_.MainWindowHandle = handle();
  SetMenuCheck(kIdMenuBackupBeforeWrite, state_.backupBeforeWrite);
  SetMenuCheck(kIdMenuVerifyAfterWrite, state_.verifyAfterWrite);
  // These lambdas capture this; the destructor swaps them for no-ops.
  state_.SetStatusText = [this](int part, const std::string& text) {
    // The guard matters because the callback is installed before the status bar is added below.
    if (HasControl(kIdMainStatusBar)) SetStatusText(kIdMainStatusBar, part, text);
  };
  state_.GetStatusText = [this](int part) {
    return HasControl(kIdMainStatusBar) ? StatusText(kIdMainStatusBar, part) : std::string();
  };
  // In the caption, where no status text can cover it while it holds.
  state_.ShowOnAir = [this](bool onAir) {
    onAir_ = onAir;
    UpdateCaption();
  };
  state_.ShowPageFile = [this](ui::WindowHandle page, const std::string& path) {
    pageFiles_[page] = path;
    UpdateCaption();
  };
  // MainDialogTemplate has no status bar, so it is added here: 389 + 12 = 401 puts it along the
  // bottom of the 441 by 401 window.
  if (!HasControl(kIdMainStatusBar)) {
    AddControl({kIdMainStatusBar, ui::ControlKind::kStatusBar, "", {0, 389, 441, 12}});
  }
  SetStatusParts(kIdMainStatusBar, {kStatusEdgeConnection, kStatusEdgeVersion, kStatusEdgeWindow});
  SetStatusText(kIdMainStatusBar, kStatusOperation, kStartStatusText);

  // Does nothing until UsePorts has supplied a device source.
  WatchDevices();
  // Port settings come before any page; cancelling them ends the program with status 0 and no page
  // is created.
  if (portSettings_.RunModal(this) != ui::kIdOk) {
    ExitProgram(0);
    return;
  }
  // Selects the selector's only entry, so it matches the terminal-settings page shown next.
  SetCurSel(kIdMainModelSelector, 0);
  ShowTerminalSettings();
}

void MainDialog::OnOK() { Quit(); }
void MainDialog::OnCancel() { Quit(); }
void MainDialog::OnClose() { Quit(); }

void MainDialog::Quit() {
  if (MayQuit()) ExitProgram(0);
}

bool MainDialog::MayQuit() {
  // Asks each existing page with kWmHasUnsavedEdits; any nonzero answer counts as unsaved, and
  // pages not created or destroyed are skipped.
  bool unsaved = false;
  for (ui::Window* page : {terminalSettings_.get(), productionTest_.get()}) {
    ui::Message asked;
    asked.id = kWmHasUnsavedEdits;
    if (page != nullptr && page->Exists() && page->DispatchMessage(asked) != 0) unsaved = true;
  }
  if (!unsaved) return true;
  // The second button, No, is the default, so a stray Enter keeps the program and its edits.
  const unsigned flags = ui::mb::kYesNo | ui::mb::kIconQuestion | ui::mb::kDefaultButton2;
  return MessageBox(kQuitWithEditsQuestion, "提示", flags) == ui::kIdYes;
}

void MainDialog::ExitProgram(int status) {
  // The pages may still have something to switch off on the radio.
  state_.ClosePort();
  // The first status is kept; later calls do not overwrite it.
  if (!exitStatus_) exitStatus_ = status;
  host().Quit(status);
  if (IsModalRunning()) EndDialog(ui::kIdCancel);
}

void MainDialog::OpenPort() {
  // Releases any earlier port first, so reopening with changed settings starts from a closed
  // device.
  state_.ClosePort();
  state_.session.Open(state_.CurrentPort, state_.CurrentBaudRate);
  if (state_.session.IsOpen()) {
    state_.PortOpened();
  } else {
    const std::string reason = state_.link.LastFailureText();
    // An empty failure text leaves the status line unchanged.
    if (!reason.empty()) state_.SetStatusText(kStatusOperation, reason);
    // Either answer leaves the program running without a port: ending it here
    // would throw away every unsaved edit.
    MessageBox("是否脱机工作?", "连接失败", ui::mb::kOkCancel | ui::mb::kIconQuestion);
  }
  // Runs on both branches, so the buttons and the watched port follow the outcome.
  RefreshPortButtons();
  state_.SetStatusText(kStatusConnection, PortSettingsDialog::ConnectionText(state_));
}

void MainDialog::ClosePort() {
  state_.ClosePort();
  RefreshPortButtons();
}

void MainDialog::RefreshPortButtons() {
  const bool open = state_.session.IsOpen();
  if (open) {
    // Keeps both the mapped path and its canonical device node; if canonical fails, the node field
    // takes the mapped path instead.
    std::string path = state_.link.DevicePath(state_.CurrentPort);
    std::error_code ec;
    const std::string node = std::filesystem::canonical(path, ec).string();
    watched_ = WatchedPort{state_.CurrentPort, path, ec ? path : node};
  } else if (!lineLost_) {
    // Closed by hand: the technician no longer waits for this adapter.
    watched_.reset();
  }
  // lineLost_ spares watched_ for this one refresh only; after it, a refresh with the port closed
  // counts as closed by hand.
  lineLost_ = false;
  Enable(kIdMainOpenButton, !open);
  Enable(kIdMainCloseButton, open);
  if (monitor_ && monitor_->Exists()) {
    // For port 3 the monitor's caption ends in "(Port:3)".
    monitor_->SetCaption("收发数据显示(Port:" + std::to_string(state_.CurrentPort) + ")");
    // The monitor adds what runs by itself (automatic reply, recording).
    ui::Message changed;
    changed.id = ui::kWmRefreshPorts;
    state_.host.Post(monitor_->handle(), std::move(changed));
  }
}

void MainDialog::PortLost(std::string reason) {
  // The session has released the device (so that it can be opened again once
  // it is back) and ended what ran on it.
  if (reason.empty()) reason = "串口已断开";
  // Set before RefreshPortButtons, so that call keeps watched_ and a later replug notice can still
  // name this port.
  lineLost_ = true;
  RefreshPortButtons();
  state_.SetStatusText(kStatusConnection, PortSettingsDialog::ConnectionText(state_));
  state_.SetStatusText(kStatusOperation, "串口已断开");
  MessageBox(reason + "\n请检查串口连接，然后按“打开串口”重新连接。", "提示",
             ui::mb::kOk | ui::mb::kIconWarning);
}

void MainDialog::UsePorts(PortServices services) {
  // The old watch belongs to the old device source, so it is dropped before ports_ is replaced;
  // before the window exists, OnInitDialog starts the new watch instead.
  if (devicesWatch_ != 0) host().UnwatchFd(devicesWatch_);
  devicesWatch_ = 0;
  ports_ = services;
  portSettings_.UsePorts(std::move(services));
  if (Exists()) WatchDevices();
}

void MainDialog::WatchDevices() {
  // Prevents a second watch and skips a missing device source.
  if (devicesWatch_ != 0 || ports_.devices == nullptr) return;
  devicesWatch_ = host().WatchFd(ports_.devices->WatchFd(), [this] { DevicesChanged(); });
}

void MainDialog::DevicesChanged() {
  if (ports_.devices == nullptr) return;
  // TakeEvents drains the pending events; with none, not even the port settings dialog is
  // refreshed.
  const std::vector<ports::DeviceEvent> events = ports_.devices->TakeEvents();
  if (events.empty()) return;
  // The adapter list is refreshed for any event, also one unrelated to the watched port.
  if (portSettings_.Exists()) portSettings_.RefreshDevices();
  if (!watched_) return;
  // Port 3 gives notices that begin with "COM3".
  const std::string com = "COM" + std::to_string(watched_->port);
  for (const ports::DeviceEvent& event : events) {
    const bool ours = event.device.devNode == watched_->node || event.device.Answers(watched_->path);
    if (!ours) continue;
    // Events that are neither add nor remove leave the status unchanged.
    if (event.action == ports::DeviceEvent::Action::kRemove) {
      state_.SetStatusText(kStatusOperation, com + " 的串口适配器已拔出");
    } else if (event.action == ports::DeviceEvent::Action::kAdd) {
      // Reopened only when the technician says so: the radio may be another one.
      state_.SetStatusText(kStatusOperation, com + " 的串口适配器已插回，请按“打开串口”重新连接");
    }
  }
}

void MainDialog::ShowDoctor() {
  if (!ports_.diagnose) {
    MessageBox("本程序未设置串口诊断。", "提示", ui::mb::kOk | ui::mb::kIconInformation);
    return;
  }
  // The dialog lives on this stack frame, and its destructor waits for checks still running, so
  // leaving here can block until they end.
  DoctorDialog doctor(host(), ports_.diagnose, state_.CurrentPort, state_.link.DevicePath(state_.CurrentPort));
  doctor.RunModal(this);
}

bool MainDialog::GuardedWindowsMayOpen() {
  if (guardedClosedReason_.empty()) return true;
  MessageBox(guardedClosedReason_, "提示", ui::mb::kOk | ui::mb::kIconWarning);
  return false;
}

void MainDialog::OpenMonitor() {
  if (!GuardedWindowsMayOpen()) return;
  // Set before the password dialog so that it asks for the monitor password; that dialog clears
  // the flag however it ends.
  state_.MonitorPasswordFlag = true;
  PasswordDialog password(state_, check_);
  if (password.Run(this) != ui::kIdOk) return;

  // Created once and reused; later calls only move and show it.
  if (!monitor_) {
    monitor_ = Make(factories_.monitor, MakePlaceholderMonitor);
    monitor_->Create(this);
  }
  state_.MonitorWindowHandle = monitor_->handle();

  const ui::Size desktop = host().DesktopSize();
  const ui::Rect main = WindowRect();
  const ui::Rect monitor = monitor_->WindowRect();
  // Centres the pair side by side: desktop 1920, main 900 and monitor 600 give left = 210, and the
  // monitor starts at 1110 with the main window's height.
  const int left = (desktop.width - main.width - monitor.width) / 2;
  MoveWindow({left, main.y, main.width, main.height});
  monitor_->MoveWindow({left + main.width, main.y, monitor.width, main.height});
  monitor_->Show(true);
  SetFocusToWindow();
}

void MainDialog::SwitchMode() {
  // The button's caption names the mode it switches to, so it also records the current mode.
  if (GetText(kIdMainModeButton) == kModeCaptionProductionTest) {
    SetText(kIdMainModeButton, kModeCaptionTerminalSettings);
    ShowProductionTest();
  } else {
    SetText(kIdMainModeButton, kModeCaptionProductionTest);
    ModelSelected();
  }
}

void MainDialog::ModelSelected() {
  if (CurSel(kIdMainModelSelector) == 0) ShowTerminalSettings();
  SetFocusToWindow();
}

void MainDialog::ShowTerminalSettings() {
  // Pages are hidden, not destroyed, so their contents survive switching.
  HidePages();
  if (!terminalSettings_) {
    terminalSettings_ = Make(factories_.terminalSettings, MakePlaceholderTerminalSettings);
    terminalSettings_->Create(this);
  }
  ShowPage(*terminalSettings_);
}

void MainDialog::ShowProductionTest() {
  HidePages();
  if (!productionTest_) {
    // The guard and the password apply only when the page is first created; switching back to an
    // existing page needs neither.
    if (!GuardedWindowsMayOpen()) return;
    PasswordDialog password(state_, check_);
    if (password.Run(this) != ui::kIdOk) return;
    productionTest_ = Make(factories_.productionTest, MakePlaceholderProductionTest);
    productionTest_->Create(this);
  }
  ShowPage(*productionTest_);
}

void MainDialog::ShowAbout() {
  AboutDialog about(host());
  about.RunModal(this);
}

void MainDialog::ShowRecords() {
  // Built anew for each run and destroyed on return; a missing factory or a null result counts as
  // not set.
  std::unique_ptr<ui::Window> records = factories_.records ? factories_.records(state_) : nullptr;
  if (!records) {
    MessageBox("本程序未设置生产记录。", "提示", ui::mb::kOk | ui::mb::kIconInformation);
    return;
  }
  records->RunModal(this);
}

void MainDialog::ShowStation() {
  // Kept once made and shown without a modal loop, unlike the records dialog.
  if (!station_ && factories_.station) station_ = factories_.station(state_);
  if (!station_) {
    MessageBox("本程序未设置多台工位。", "提示", ui::mb::kOk | ui::mb::kIconInformation);
    return;
  }
  if (!station_->Exists()) station_->Create(this);
  station_->Show(true);
}

void MainDialog::HidePages() {
  if (productionTest_ && productionTest_->Exists()) productionTest_->Show(false);
  if (terminalSettings_ && terminalSettings_->Exists()) terminalSettings_->Show(false);
}

void MainDialog::ShowPage(ui::Window& page) {
  // Set first, because UpdateCaption and the open-backup item look it up.
  state_.CurrentPageWindow = page.handle();
  // Only the shown page's chains take the radio's answers.
  AttachReceivers(state_.session, host(), page);
  CenterPage(page);
  page.Show(true);
  UpdateCaption();
}

void MainDialog::UpdateCaption() {
  // Order: title, then separator and file name if the shown page has a file, then the on-air
  // suffix, then the no-backup suffix.
  std::string caption = kProductTitle;
  const auto file = pageFiles_.find(state_.CurrentPageWindow);
  if (file != pageFiles_.end() && !file->second.empty()) caption += kFileCaptionSeparator + FileNameOf(file->second);
  if (onAir_) caption += kOnAirCaptionSuffix;
  // A write that cannot be undone must not come as a surprise.
  if (!state_.backupBeforeWrite) caption += kNoBackupCaptionSuffix;
  SetCaption(caption);
}

void MainDialog::CenterPage(ui::Window& page) {
  const ui::Size client = ClientSize();
  const ui::Rect rect = page.WindowRect();
  // Client 882 by 760 and page 800 by 700 give x = 41 and y = (760 + 10 - 700) / 2 = 35; the extra
  // 10 moves the page 5 lower.
  page.MoveWindow({(client.width - rect.width) / 2, (client.height + 10 - rect.height) / 2, rect.width,
                   rect.height});
}

std::unique_ptr<ui::Window> MainDialog::Make(const WindowFactories::Factory& factory,
                                             const WindowFactories::Factory& fallback) {
  std::unique_ptr<ui::Window> window = factory ? factory(state_) : nullptr;
  // A missing factory or a null result falls back to the placeholder factory, which is called
  // without a check.
  return window ? std::move(window) : fallback(state_);
}

}  // namespace trainradio
